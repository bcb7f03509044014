#pragma once
// The base of an ad adapter: the callbacks and flags every adapter needs, and one automatic
// request loop per ad type, so banners and interstitials are loaded again and again in the
// background without any screen asking for them.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/IAds.h"
#include "engine/Node.h"

namespace services {
class INetworkReachability;
}

namespace AFramework::Ads {

struct BaseAdapterConfig {
    virtual ~BaseAdapterConfig() = default;
    /// Delay before the first request of a loop.
    float AdsFirstDelayTime = 10;
};

/// Per-world events of the adapters; each takes a bool. Only the rewarded one is raised.
struct AdapterEvents {
    std::vector<std::function<void(bool)>> InternalEventOnBannerAdsChanged;
    std::vector<std::function<void(bool)>> InternalEventOnInterstitialAdsChanged;
    std::vector<std::function<void(bool)>> InternalEventOnRewardAdsChanged;
    static AdapterEvents& current();
    static void raise(const std::vector<std::function<void(bool)>>& event, bool value);
};

class BaseAdsAdapter : public engine::Node {
  public:
    enum class AdsLoadState { Idle = 0, Downloading = 1, Loaded = 2, Error = 3 };
    using Callback = std::function<void(bool)>;

    BaseAdsAdapter() : engine::Node("AdsAdapter") {}

    virtual void Init(std::shared_ptr<const BaseAdapterConfig> parameters);
    /// Start or stop the request loop of each type (indexed by AdsType).
    virtual void StartAdsThread(std::array<bool, 3> status);
    virtual void SetBannerPosition(BannerPosition position);
    virtual void ShowAdsBanner();
    virtual void HideAdsBanner();
    virtual bool ShowAdsInterstitial(Callback callback, const std::string& reason);
    virtual bool ShowAdsReward(Callback callback, const std::string& reason);
    virtual bool IsInterstitialAvailable() { return false; }
    virtual AdsLoadState InterstitialLoadState() { return AdsLoadState::Idle; }
    virtual bool IsRewardedVideoAvailable() { return false; }
    virtual AdsLoadState RewardedVideoLoadState() { return AdsLoadState::Idle; }
    virtual void ResetRewardReason() { mRewardReason.clear(); }
    virtual void ResetIntersReason() { mIntersReason.clear(); }
    virtual void AdsRequestCallback(AdsType, bool) {}
    virtual engine::Task CRAutoRequestThread(AdsType type);
    virtual void RequestBannerAds() {}
    virtual void RequestInterstitialAds() {}
    virtual void RequestRewardAds() {}
    virtual void ResetBannerState() {}
    virtual bool IsBannerStateLoadingOrLoaded() { return false; }
    virtual void InitBanner() {}

    /// Append a receiver of the current rewarded video's result (run in the order added).
    void AddRewardCallback(Callback callback);
    bool RewardedVideoShowing() const { return mRewardedVideoShowing; }

    /// Whether the device reaches the network; asked by the banner loop.
    void SetReachability(const services::INetworkReachability* reachability) {
        reachability_ = reachability;
    }
    bool HasNetwork() const;

    bool mInited = false;
    std::shared_ptr<const BaseAdapterConfig> mConfig;
    BannerPosition mBannerPosition = BannerPosition::Bottom;
    std::array<bool, 3> mAdsEnable{};
    std::array<uint64_t, 3> mAdsThreadHolder{};
    bool mBannerVisibility = true;
    std::vector<Callback> mVideoRewardCallback;
    Callback mInterstitialEndCallback;
    std::string mIntersReason, mRewardReason;
    bool mInterstitialShowing = false;
    bool mRewardedVideoShowing = false;

    // The waits of the loops, in game time.
    static constexpr float waitTime = 6;
    static constexpr float preventTime = 2;
    static constexpr float wait30s = 30;

  private:
    const services::INetworkReachability* reachability_ = nullptr;
};

}  // namespace AFramework::Ads
