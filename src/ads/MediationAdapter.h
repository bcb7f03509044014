#pragma once
// The one concrete adapter: drives the mediation SDK and, when the remote switch allows it,
// asks the header-bidding SDK for a price before each banner or interstitial load. Every SDK
// event is posted back to the main thread before it touches anything here.
#include <memory>
#include <string>

#include "ads/BaseAdsAdapter.h"
#include "services/HeaderBiddingSdk.h"
#include "services/MediationSdk.h"

namespace AFramework::Ads {

struct PlatformConfig {
    std::string AppId;  ///< the mediation SDK's app key for the platform
};

struct MediationAdapterConfig : BaseAdapterConfig {
    PlatformConfig Android, iOS;
    /// The header-bidding SDK's app identifier and its three slots.
    std::string bidAppId, bidBannerSlot, bidInterstitialSlot, bidVideoSlot;
};

/// Pixel size and density of the screen, for the tablet rule of banners.
struct ScreenMetrics {
    int width = 0, height = 0;
    float dpi = 0;  ///< 0: unknown, counted as a phone
};
/// Longer side at least 800 pixels and a diagonal of at least 6.5 inches.
bool IsTablet(const ScreenMetrics& screen);

class MediationAdapter : public BaseAdsAdapter {
  public:
    static constexpr int width = 320, height = 50;             ///< bid banner size
    static constexpr int videoWidth = 320, videoHeight = 480;  ///< bid video size
    /// How long a closed rewarded video waits for a late reward report before it pays nothing.
    static constexpr float REWARD_GRACE = 1.f;

    MediationAdapter(std::shared_ptr<services::IMediationSdk> sdk,
                     std::shared_ptr<services::IHeaderBiddingSdk> bidder);
    ~MediationAdapter() override;

    void Init(std::shared_ptr<const BaseAdapterConfig> parameters) override;
    void StartAdsThread(std::array<bool, 3> status) override;
    void SetBannerPosition(BannerPosition position) override;
    void ShowAdsBanner() override;
    void HideAdsBanner() override;
    bool ShowAdsInterstitial(Callback callback, const std::string& reason) override;
    bool ShowAdsReward(Callback callback, const std::string& reason) override;
    bool IsInterstitialAvailable() override;
    bool IsRewardedVideoAvailable() override;
    void RequestBannerAds() override;
    void RequestInterstitialAds() override;
    void ResetBannerState() override { mBannerLoadState = AdsLoadState::Idle; }
    bool IsBannerStateLoadingOrLoaded() override;
    void InitBanner() override;
    void onApplicationPause(bool paused) override;
    void onUpdate() override;

    /// One SDK event, on the main thread.
    void HandleEvent(const services::MediationEvent& event);

    AdsLoadState mBannerLoadState = AdsLoadState::Idle;
    AdsLoadState mInterstitialLoadState = AdsLoadState::Idle;
    std::shared_ptr<const MediationAdapterConfig> Config;
    std::shared_ptr<services::BidRequest> bannerAdRequest, interstitialAdRequest,
        interstitialVideoAdRequest;
    int downloadingCount = 0;
    bool mHaveRewarded = false;
    /// This video's "rewarded" and "closed" reports.
    bool mRvAdRewardedTriggered = false, mRvAdClosedTriggered = false;
    ScreenMetrics screen;

  private:
    void AwardRewardToUser();
    /// Ask for a banner bid and hand a winning one to the SDK; `thenLoad` also loads the
    /// banner, with the bid or (when there is none) without.
    void requestBannerBid(bool thenLoad);
    engine::Task C_RewardGrace(uint64_t video);
    bool useHeaderBidding() const;
    bool useHeaderBiddingVideo() const;

    std::shared_ptr<services::IMediationSdk> sdk_;
    std::shared_ptr<services::IHeaderBiddingSdk> bidder_;
    /// Answers posted to the main thread find out through this whether the adapter still lives.
    std::shared_ptr<MediationAdapter*> alive_;
    uint64_t video_ = 0;
};

}  // namespace AFramework::Ads
