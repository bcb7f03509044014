#pragma once
// The one entry point through which the game shows advertising: the banner, interstitials
// and rewarded videos. It owns the one ad adapter, freezes the game around every full-screen
// ad (audio paused, time scale 0) and keeps the rewarded-view counter in the save container.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/MediationAdapter.h"
#include "core/IAds.h"
#include "framework/ISaveData.h"
#include "framework/SingletonMono.h"

namespace services {
class LocalAdNetwork;
class LocalBidSource;
}  // namespace services

namespace AFramework::Ads {

class MessageOverlay;

class AdsManager : public engine::Node,
                   public AFramework::SingletonMono<AdsManager>,
                   public AFramework::ISaveData,
                   public IAds {
  public:
    struct SaveData {
        int RewardAdsViewed = 0;
    };

    AdsManager();
    ~AdsManager() override;

    // --- start-up ---
    /// Once per run: make the adapter and its banner; later calls do nothing.
    void Init();
    void RegisterSaveData() override;
    void SetData(const std::string& data) override;
    nlohmann::ordered_json GetData() override;
    bool GetDataChanged() const override { return DataChanged; }
    void SetDataChanged(bool changed) override { DataChanged = changed; }

    /// Use these SDKs instead of the local ad network (before Init).
    void UseSdk(std::shared_ptr<services::IMediationSdk> sdk,
                std::shared_ptr<services::IHeaderBiddingSdk> bidder,
                const services::INetworkReachability* reachability);
    /// The local ad network when it is the SDK in use, else null.
    services::LocalAdNetwork* LocalNetwork() const { return local_.get(); }
    /// The same, for a view that may outlive the manager.
    std::weak_ptr<services::LocalAdNetwork> LocalNetworkHandle() const { return local_; }
    services::LocalBidSource* LocalBidder() const { return localBidder_.get(); }

    // --- what callers ask for ---
    void ShowBanner() override;
    void HideBanner() override;
    void SetBannerPosition(BannerPosition position);
    void ShowInterstitial(AdCallback callback, const std::string& reason) override;
    void DelayShowInters(AdCallback callback, const std::string& reason) override;
    void ShowRewardVideo(AdCallback callback, const std::string& reason);
    bool IsRewardAvailable();
    void ShowRewardedVideo(AdCallback callback, const std::string& reason) override {
        ShowRewardVideo(std::move(callback), reason);
    }
    bool IsRewardedVideoAvailable() override { return IsRewardAvailable(); }
    bool IsInterstitialAvailable() override;
    /// The name the callers of the ad manager know it by.
    bool IsInterstitialAvailabie() { return IsInterstitialAvailable(); }
    bool IsRewardShowing() override;
    int GetRewardAdsViewNumber() override { return mSaveData.RewardAdsViewed; }
    void OnRewardAdsViewed(bool result);
    void ShowMessageOverlay(const std::string& text) override;
    void HideMessageOverlay() override;

    /// Audio runs again; the game clock too while the base screen is "Game" or "Spinwheel".
    static void ResumeGame();
    /// Audio paused and the game clock stopped.
    static void PauseGameAtBackground();
    /// Audio is paused by an ad (per world).
    static bool IsAudioPaused();

    /// Reason of the last interstitial or rewarded video that actually started.
    static std::string& LastLocationShowAds();
    /// Per-world receivers: the banner is on screen (true) or hidden (false).
    static std::vector<std::function<void(bool)>>& EventOnBannerAdsChanged();
    static std::vector<std::function<void(bool)>>& EventOnInterstitialAdsChanged();
    static std::vector<std::function<void(bool)>>& EventOnRewardAdsChanged();
    static void RaiseBannerAdsChanged(bool shown);

    const MediationAdapterConfig& CurrentConfig() const { return *_Config; }
    MessageOverlay& Overlay();

    std::shared_ptr<const MediationAdapterConfig> _Config;
    BannerPosition _DefaultBannerPosition = BannerPosition::Bottom;
    MediationAdapter* _Adapter = nullptr;
    bool mInited = false;
    SaveData mSaveData;
    bool DataChanged = false;
    bool isRewardedVideoAvailable = false;

    /// Delays of the ad flows, in real time.
    static constexpr float DELAY_BEFORE_OVERLAY = 0.05f;
    static constexpr float DELAY_BEHIND_OVERLAY = 0.7f;
    static constexpr float NO_INTERNET_DURATION = 1.5f;

  private:
    engine::Task C_DelayShowInters(AdCallback callback, std::string reason);
    /// The pointer is down in this manager's world.
    bool FingerDown() const;
    /// Run `show` on the first frame the pointer is up.
    engine::Task C_AfterRelease(std::function<void()> show);
    engine::Task C_NoInternet(AdCallback callback);
    bool hasNetwork() const;

    std::shared_ptr<services::LocalAdNetwork> local_;
    std::shared_ptr<services::LocalBidSource> localBidder_;
    std::shared_ptr<services::IMediationSdk> sdk_;
    std::shared_ptr<services::IHeaderBiddingSdk> bidder_;
    const services::INetworkReachability* reachability_ = nullptr;
    MessageOverlay* overlay_ = nullptr;
};

/// The adapter's configuration from the game's configuration file.
std::shared_ptr<const MediationAdapterConfig> ConfigFromFile();

}  // namespace AFramework::Ads
