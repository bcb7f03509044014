/*
 * Keeps ads loaded by running one coroutine per ad type that requests an ad, polls its load state
 * and waits before the next round. StartAdsThread switches the loops on and off, and the virtual
 * request and state methods, empty in the base, do the real work in a derived adapter. The show
 * methods here only store the callback and the reason and return false, so a derived class has to
 * put the ad on screen and run the callbacks.
 */
#include "ads/BaseAdsAdapter.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "services/MediationSdk.h"

namespace AFramework::Ads {

AdapterEvents& AdapterEvents::current() {
    return engine::Services::current().get<AdapterEvents>();
}

void AdapterEvents::raise(const std::vector<std::function<void(bool)>>& event, bool value) {
    // A receiver may subscribe another while we call.
    auto receivers = event;
    for (auto& r : receivers)
        if (r) r(value);
}

void BaseAdsAdapter::Init(std::shared_ptr<const BaseAdapterConfig>) {
    mInited = true;
}

// Needs mConfig, which Init here does not store, because the loops read their first delay from it.
// A type whose status is unchanged is skipped, so repeated calls never start a second loop for it.
void BaseAdsAdapter::StartAdsThread(std::array<bool, 3> status) {
    if (!mConfig) return;
    for (int type = 0; type < 3; ++type) {
        if (mAdsEnable[type] == status[type]) continue;
        // Set before the loop starts: the rewarded loop has no first delay, and a loop that finds
        // its flag off ends for good.
        mAdsEnable[type] = status[type];
        if (status[type]) {
            mAdsThreadHolder[type] = StartCoroutine(CRAutoRequestThread(AdsType(type)));
        } else {
            if (mAdsThreadHolder[type]) StopCoroutine(mAdsThreadHolder[type]);
            mAdsThreadHolder[type] = 0;
        }
    }
}

void BaseAdsAdapter::SetBannerPosition(BannerPosition position) {
    mBannerPosition = position;
}

void BaseAdsAdapter::ShowAdsBanner() {
    mBannerVisibility = true;
}

void BaseAdsAdapter::HideAdsBanner() {
    mBannerVisibility = false;
}

bool BaseAdsAdapter::ShowAdsInterstitial(Callback callback, const std::string& reason) {
    mInterstitialEndCallback = std::move(callback);
    mIntersReason = reason;
    return false;
}

bool BaseAdsAdapter::ShowAdsReward(Callback callback, const std::string& reason) {
    // Drops receivers left from an earlier video without calling them. AddRewardCallback can then
    // append more for this one.
    mVideoRewardCallback.clear();
    if (callback) mVideoRewardCallback.push_back(std::move(callback));
    mRewardReason = reason;
    return false;
}

void BaseAdsAdapter::AddRewardCallback(Callback callback) {
    if (callback) mVideoRewardCallback.push_back(std::move(callback));
}

// With no reachability source set, the device counts as online.
bool BaseAdsAdapter::HasNetwork() const {
    return !reachability_ || reachability_->IsReachable();
}

engine::Task BaseAdsAdapter::CRAutoRequestThread(AdsType type) {
    const int t = static_cast<int>(type);
    // Staggers the first requests by type index: with the default delay of 10, index 1 would wait
    // 12 seconds. Rewarded videos are requested at once.
    if (type != AdsType::RewardedVideo) co_await engine::Wait{mConfig->AdsFirstDelayTime + 2.f * t};
    for (;;) {
        if (t < 0 || t >= 3 || !mAdsEnable[t]) co_return;
        bool waited = false;
        switch (type) {
            case AdsType::Banner:
                RequestBannerAds();
                if (HasNetwork()) {
                    co_await engine::Wait{waitTime};
                } else if (IsBannerStateLoadingOrLoaded()) {
                    // Offline, a banner that was loading or loaded is given up, and the loop backs
                    // off for 30 seconds instead of 6.
                    ResetBannerState();
                    co_await engine::Wait{wait30s};
                } else {
                    co_await engine::Wait{waitTime};
                }
                break;
            case AdsType::Interstitial:
                while (mInterstitialShowing) {
                    waited = true;
                    co_await engine::Wait{preventTime};
                }
                // An interstitial that is ready but not yet shown blocks the next request, so it
                // is not replaced while it waits.
                while (IsInterstitialAvailable()) {
                    waited = true;
                    co_await engine::Wait{preventTime};
                }
                RequestInterstitialAds();
                while (InterstitialLoadState() == AdsLoadState::Downloading) {
                    waited = true;
                    co_await engine::Wait{preventTime};
                }
                if (InterstitialLoadState() == AdsLoadState::Error) {
                    waited = true;
                    co_await engine::Wait{waitTime};
                }
                break;
            case AdsType::RewardedVideo:
                while (mRewardedVideoShowing) co_await engine::Wait{preventTime};
                while (IsRewardedVideoAvailable()) co_await engine::Wait{preventTime};
                RequestRewardAds();
                while (RewardedVideoLoadState() == AdsLoadState::Downloading)
                    co_await engine::Wait{preventTime};
                if (RewardedVideoLoadState() == AdsLoadState::Error)
                    co_await engine::Wait{waitTime};
                break;
            default:
                engine::logLine(std::string("Missing request function for ads type ") +
                                adsTypeName(type));
                break;
        }
        // Guarantees a pause in a round that recorded none; without it, an interstitial request
        // that leaves the state Idle would spin forever in one frame. Banner rounds do not set the
        // flag, so online they take 6 + 2 = 8 seconds.
        if (!waited) co_await engine::Wait{preventTime};
    }
}

}  // namespace AFramework::Ads
