/*
 * Drives banner, interstitial and rewarded ads through the mediation SDK and keeps a load state
 * for banners and one for interstitials. Init must run before the requests: it stores the config
 * and installs the listener, whose events pass through the main-thread queue into HandleEvent. A
 * request moves its state to Downloading, directly or by way of a header bid, and later events
 * move it to Loaded, Error or Idle. The show methods park the caller's callback until a closed,
 * rewarded or failed event settles it. Queued events and bid answers reach the adapter through a
 * weak handle, so they do nothing once it is gone.
 */
#include "ads/MediationAdapter.h"

#include <cmath>

#include "ads/AdsManager.h"
#include "ads/AdsTracking.h"
#include "analytics/RemoteConfigManager.h"
#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "framework/MainThreadDispatcher.h"
#include "screens/StateManager.h"

namespace AFramework::Ads {

using services::MediationEvent;
using Kind = services::MediationEvent::Kind;

// Pixels over dpi give inches, and the root of the squares the diagonal: 1600 x 2560 at 320 dpi is
// 5 x 8 inches, about 9.4, a tablet; 1080 x 2400 at 420 dpi is about 6.3, a phone. Testing dpi
// first also keeps the divisions away from zero.
bool IsTablet(const ScreenMetrics& s) {
    if (std::max(s.width, s.height) < 800 || s.dpi <= 0) return false;
    const double w = s.width / s.dpi, h = s.height / s.dpi;
    return std::sqrt(w * w + h * h) >= 6.5;
}

namespace {
void resetAdBreakTime() {
    if (StateManager* sm = StateManager::instance()) sm->ResetAdBreakTime();
}
void setSessionFlag(bool value) {
    core::hook<IGameEventLog>().sessionFlag = value;
}
bool isTop(BannerPosition p) {
    return p == BannerPosition::Top || p == BannerPosition::TopLeft ||
           p == BannerPosition::TopRight;
}
}  // namespace

// The adapter holds the one lasting strong reference to alive_, so its destruction expires every
// weak copy held by queued work.
MediationAdapter::MediationAdapter(std::shared_ptr<services::IMediationSdk> sdk,
                                   std::shared_ptr<services::IHeaderBiddingSdk> bidder)
    : sdk_(std::move(sdk)),
      bidder_(std::move(bidder)),
      alive_(std::make_shared<MediationAdapter*>(this)) {}

MediationAdapter::~MediationAdapter() {
    // Nothing the SDK still reports may reach a gone adapter.
    if (sdk_) sdk_->SetListener(nullptr);
}

// The bidder may be null, and the remote switch is read afresh on every call, so the answer can
// differ from one request to the next.
bool MediationAdapter::useHeaderBidding() const {
    return bidder_ && RemoteConfigManager::instance().useHeaderBidding;
}
bool MediationAdapter::useHeaderBiddingVideo() const {
    return RemoteConfigManager::instance().useHeaderBiddingVideo;
}

void MediationAdapter::Init(std::shared_ptr<const BaseAdapterConfig> parameters) {
    auto config = std::dynamic_pointer_cast<const MediationAdapterConfig>(parameters);
    // Null or a config of another type gives a default one with empty identifiers. Config is
    // therefore never null after Init, which the bid requests rely on when they read their slots.
    if (!config) config = std::make_shared<const MediationAdapterConfig>();
    if (useHeaderBidding()) {
        bidder_->Init(config->bidAppId);
        bidder_->AllowGeolocation(true);
        bidder_->SetCustomRichMediaPolicy();
        bidder_->SetMediationPartner(MEDIATION_TYPE);
        bidder_->SetRichMediaVersions({"1.0", "2.0", "3.0"});
    }
    Config = config;
    mConfig = config;
    using services::AdUnit;
    sdk_->Init(config->Android.AppId,
               {AdUnit::RewardedVideo, AdUnit::Interstitial, AdUnit::Banner});
    sdk_->HideBanner();
    // Events arrive on the SDK's thread; nothing of the game is touched before they are back
    // on the main thread.
    std::weak_ptr<MediationAdapter*> alive = alive_;
    sdk_->SetListener([queue = MainThreadDispatcher::Queue(), alive](const MediationEvent& e) {
        // The event is copied into the task, since the reference need not outlast the SDK's call.
        // The weak handle is locked inside the task, because the adapter can go away while the
        // task waits in the queue.
        queue->post([alive, e] {
            if (auto a = alive.lock()) (*a)->HandleEvent(e);
        });
    });
    sdk_->ShouldTrackNetworkState(true);
    mInited = true;
}

void MediationAdapter::StartAdsThread(std::array<bool, 3> status) {
    BaseAdsAdapter::StartAdsThread(status);
    // The SDK loads rewarded videos by itself.
    mAdsEnable[static_cast<int>(AdsType::RewardedVideo)] = false;
}

void MediationAdapter::SetBannerPosition(BannerPosition position) {
    BaseAdsAdapter::SetBannerPosition(position);
    RequestBannerAds();
}

void MediationAdapter::ShowAdsBanner() {
    BaseAdsAdapter::ShowAdsBanner();
    sdk_->DisplayBanner();
    // With no banner loaded yet nobody is told; BannerLoaded calls this method again when
    // mBannerVisibility is set, and the news goes out then.
    if (mBannerLoadState == AdsLoadState::Loaded) AdsManager::RaiseBannerAdsChanged(true);
}

void MediationAdapter::HideAdsBanner() {
    BaseAdsAdapter::HideAdsBanner();
    sdk_->HideBanner();
    AdsManager::RaiseBannerAdsChanged(false);
}

bool MediationAdapter::IsInterstitialAvailable() {
    return sdk_->IsInterstitialReady();
}

bool MediationAdapter::IsRewardedVideoAvailable() {
    return sdk_->IsRewardedVideoAvailable();
}

bool MediationAdapter::IsBannerStateLoadingOrLoaded() {
    return mBannerLoadState == AdsLoadState::Downloading ||
           mBannerLoadState == AdsLoadState::Loaded;
}

void MediationAdapter::InitBanner() {
    sdk_->Init(Config ? Config->Android.AppId : std::string(), {services::AdUnit::Banner});
    sdk_->HideBanner();
}

bool MediationAdapter::ShowAdsInterstitial(Callback callback, const std::string& reason) {
    // On false the callback is dropped without being called and the game is resumed here. On true
    // the callback is answered later, by InterstitialClosed with true or InterstitialShowFailed
    // with false.
    if (!sdk_->IsInterstitialReady()) {
        AdsManager::ResumeGame();
        return false;
    }
    mInterstitialEndCallback = std::move(callback);
    mIntersReason = reason;
    sdk_->ShowInterstitial(reason);
    setSessionFlag(false);
    return true;
}

bool MediationAdapter::ShowAdsReward(Callback callback, const std::string& reason) {
    // A false return leaves the callback uncalled, and any earlier video's pending receivers stay
    // as they were.
    if (!sdk_->IsRewardedVideoAvailable()) return false;
    // A video still waiting for its late reward report is settled before the next one starts.
    if (!mVideoRewardCallback.empty()) AwardRewardToUser();
    mRewardReason = reason;
    mVideoRewardCallback.clear();
    if (callback) mVideoRewardCallback.push_back(std::move(callback));
    mHaveRewarded = false;
    mRvAdRewardedTriggered = mRvAdClosedTriggered = false;
    // A new number makes a grace wait of the previous video harmless: one started for video 4
    // finds 5 here and settles nothing.
    ++video_;
    sdk_->ShowRewardedVideo(reason);
    setSessionFlag(false);
    return true;
}

// ------------------------------------------------------------------ requests

void MediationAdapter::RequestBannerAds() {
    if (mBannerLoadState == AdsLoadState::Downloading) {
        // Counting from 0, two further calls during a download return here and the third starts
        // over. ResetBannerState puts the state back to Idle, so the same call goes on to request
        // a new banner below.
        if (++downloadingCount < 3) return;
        // A download that never answers: start the banner over.
        sdk_->DestroyBanner();
        InitBanner();
        ResetBannerState();
        downloadingCount = 0;
    }
    if (mBannerLoadState == AdsLoadState::Loaded) return;  // the SDK refreshes a shown banner
    // Bids are asked for at a fixed 320 x 50, while tablets, and everyone when bidding is off,
    // load an adaptive banner at the chosen edge.
    if (!useHeaderBidding() || IsTablet(screen)) {
        sdk_->LoadBanner(services::BannerSize::Adaptive, isTop(mBannerPosition)
                                                             ? services::BannerEdge::Top
                                                             : services::BannerEdge::Bottom);
    } else {
        requestBannerBid(true);
    }
    mBannerLoadState = AdsLoadState::Downloading;
}

// RequestBannerAds passes true to load with the answer. An impression passes false, which only
// hands the SDK fresh bid data and starts no load.
void MediationAdapter::requestBannerBid(bool thenLoad) {
    // One banner request is current at a time. Replacing bannerAdRequest is also what makes
    // `current` return null for answers to the older one.
    if (bannerAdRequest) bidder_->ReleaseFetcher(bannerAdRequest);
    auto request = bidder_->CreateBannerRequest(width, height, Config->bidBannerSlot);
    bannerAdRequest = request;
    std::weak_ptr<MediationAdapter*> alive = alive_;
    auto queue = MainThreadDispatcher::Queue();
    // A bid, or its failure, that comes after the request was released is for nothing.
    auto current = [alive, request]() -> MediationAdapter* {
        auto a = alive.lock();
        return a && (*a)->bannerAdRequest == request ? *a : nullptr;
    };
    bidder_->Load(
        request,
        [queue, current, thenLoad](const services::BidResponse& bid) {
            // `current` is evaluated in the posted task, not when the bid arrives, because the
            // request can be replaced in between.
            queue->post([current, thenLoad, bid] {
                MediationAdapter* self = current();
                if (!self) return;
                // The bid data must be set before the load, or the load would go out without it.
                self->sdk_->SetNetworkData(self->bidder_->NetworkKey(),
                                           self->bidder_->NetworkData(bid));
                if (thenLoad)
                    self->sdk_->LoadBanner(services::BannerSize::Standard,
                                           services::BannerEdge::Bottom);
            });
        },
        [queue, current, thenLoad](const std::string&) {
            // Without a bid the banner is still loaded; otherwise its state would stay at
            // Downloading with no event to end it. A refresh bid has no load waiting, so its
            // failure needs no action.
            if (!thenLoad) return;
            queue->post([current] {
                if (MediationAdapter* self = current())
                    self->sdk_->LoadBanner(services::BannerSize::Standard,
                                           services::BannerEdge::Bottom);
            });
        });
}

void MediationAdapter::RequestInterstitialAds() {
    // Readiness is asked of the SDK and not read from the Loaded state, so an interstitial that is
    // no longer ready can be requested again.
    if (sdk_->IsInterstitialReady() || mInterstitialLoadState == AdsLoadState::Downloading) return;
    // Set before the bid goes out, so the time spent bidding counts as downloading and repeated
    // calls start no second auction.
    mInterstitialLoadState = AdsLoadState::Downloading;
    if (!useHeaderBidding()) {
        sdk_->LoadInterstitial();
        return;
    }
    std::shared_ptr<services::BidRequest> request;
    if (useHeaderBiddingVideo()) {
        request =
            bidder_->CreateVideoInterstitialRequest(videoWidth, videoHeight, Config->bidVideoSlot);
        interstitialVideoAdRequest = request;
    } else {
        request = bidder_->CreateInterstitialRequest(Config->bidInterstitialSlot);
        interstitialAdRequest = request;
    }
    std::weak_ptr<MediationAdapter*> alive = alive_;
    auto queue = MainThreadDispatcher::Queue();
    bidder_->Load(
        request,
        [queue, alive](const services::BidResponse& bid) {
            queue->post([alive, bid] {
                auto a = alive.lock();
                if (!a) return;
                (*a)->sdk_->SetNetworkData((*a)->bidder_->NetworkKey(),
                                           (*a)->bidder_->NetworkData(bid));
                (*a)->sdk_->LoadInterstitial();
            });
        },
        [queue, alive](const std::string& error) {
            // A failed bid is logged and the load goes ahead without one, so the Downloading state
            // still gets an event to end it.
            queue->post([alive, error] {
                auto a = alive.lock();
                if (!a) return;
                engine::logLine("onFailedWithError interstitial:" + error);
                (*a)->sdk_->LoadInterstitial();
            });
        });
}

// ------------------------------------------------------------------ events

void MediationAdapter::AwardRewardToUser() {
    // An empty list means there is nobody left to answer, so a repeated report for a settled video
    // neither pays nor tracks again.
    if (!mVideoRewardCallback.empty()) {
        // Copied first, because the flag is reset before the receivers are called with it.
        const bool rewarded = mHaveRewarded;
        if (rewarded) TrackAdsComplete(AdsType::RewardedVideo, mRewardReason);
        // Cleared before the receivers run: one of them may start the next video.
        auto chain = std::move(mVideoRewardCallback);
        mVideoRewardCallback.clear();
        mHaveRewarded = false;
        for (auto& receiver : chain) receiver(rewarded);
    }
    mVideoRewardCallback.clear();
    mHaveRewarded = false;
}

engine::Task MediationAdapter::C_RewardGrace(uint64_t video) {
    // Real time, so the wait also ends while game time is stopped.
    co_await engine::WaitRealtime{REWARD_GRACE};
    // If the reward came during the wait, the Rewarded event has already emptied the list.
    // Otherwise the receivers get mHaveRewarded, which is still false when no report arrived.
    if (video == video_ && !mVideoRewardCallback.empty()) AwardRewardToUser();
}

void MediationAdapter::HandleEvent(const MediationEvent& e) {
    switch (e.kind) {
        case Kind::RewardedOpened:
            TrackAdsShow(AdsType::RewardedVideo);
            mHaveRewarded = false;
            mInterstitialShowing = true;
            mRewardedVideoShowing = true;
            break;
        case Kind::RewardedClosed:
            // Close and reward may come in either order, and the second of them settles the video.
            // Reward then close pays at once here; close then reward pays in the Rewarded case if
            // it comes within REWARD_GRACE, 1 second.
            mRvAdClosedTriggered = true;
            resetAdBreakTime();
            AdsManager::ResumeGame();
            // Some networks report the reward just after the close; give it a moment before
            // the video counts as closed early.
            if (mRvAdRewardedTriggered)
                AwardRewardToUser();
            else if (!mVideoRewardCallback.empty())
                StartCoroutine(C_RewardGrace(video_));
            mInterstitialShowing = false;
            mRewardedVideoShowing = false;
            break;
        case Kind::RewardedAvailable:
            AdapterEvents::raise(AdapterEvents::current().InternalEventOnRewardAdsChanged, true);
            break;
        case Kind::RewardedUnavailable:
            AdapterEvents::raise(AdapterEvents::current().InternalEventOnRewardAdsChanged, false);
            break;
        case Kind::Rewarded:
            mHaveRewarded = true;
            mRvAdRewardedTriggered = true;
            // Before the close the reward is only noted, so the receivers do not run while the
            // video is still on screen.
            if (mRvAdClosedTriggered) AwardRewardToUser();
            break;
        case Kind::RewardedShowFailed: {
            AdsManager::ResumeGame();
            // The receivers are moved out and the flags cleared before anyone is called, so a
            // receiver that starts another video meets a settled state.
            auto chain = std::move(mVideoRewardCallback);
            mVideoRewardCallback.clear();
            mHaveRewarded = false;
            mInterstitialShowing = false;
            mRewardedVideoShowing = false;
            for (auto& receiver : chain) receiver(false);
            break;
        }
        case Kind::RewardedClicked:
            TrackAdsClick(AdsType::RewardedVideo);
            break;
        case Kind::InterstitialReady:
            mInterstitialLoadState = AdsLoadState::Loaded;
            break;
        case Kind::InterstitialLoadFailed:
            mInterstitialLoadState = AdsLoadState::Error;
            engine::logLine("InterstitialAdLoadFailedEvent " + e.description);
            break;
        case Kind::InterstitialShowSucceeded:
            TrackAdsShow(AdsType::Interstitial);
            break;
        case Kind::InterstitialShowFailed: {
            auto callback = std::move(mInterstitialEndCallback);
            // Moving out need not leave the member empty, so it is nulled explicitly; a later
            // event then cannot call the same callback twice.
            mInterstitialEndCallback = nullptr;
            if (callback) callback(false);
            resetAdBreakTime();
            AdsManager::ResumeGame();
            mInterstitialShowing = false;
            // The replacement is loaded directly, without a bid. Marking it Downloading keeps
            // RequestInterstitialAds from asking for another meanwhile.
            mInterstitialLoadState = AdsLoadState::Downloading;
            sdk_->LoadInterstitial();
            break;
        }
        case Kind::InterstitialClicked:
            TrackAdsClick(AdsType::Interstitial);
            break;
        case Kind::InterstitialOpened:
            mInterstitialShowing = true;
            break;
        case Kind::InterstitialClosed: {
            auto callback = std::move(mInterstitialEndCallback);
            mInterstitialEndCallback = nullptr;
            if (callback) {
                callback(true);
                TrackAdsComplete(AdsType::Interstitial, mIntersReason);
            }
            mInterstitialShowing = false;
            // Idle, because the interstitial has been used up; the next one waits for a
            // RequestInterstitialAds call.
            mInterstitialLoadState = AdsLoadState::Idle;
            resetAdBreakTime();
            AdsManager::ResumeGame();
            break;
        }
        case Kind::BannerLoaded:
            TrackAdsShow(AdsType::Banner);
            // Must precede ShowAdsBanner, which announces the banner only when the state is
            // Loaded.
            mBannerLoadState = AdsLoadState::Loaded;
            if (mBannerVisibility) ShowAdsBanner();
            break;
        case Kind::BannerLoadFailed:
            mBannerLoadState = AdsLoadState::Error;
            break;
        case Kind::BannerClicked:
            setSessionFlag(true);
            TrackAdsClick(AdsType::Banner);
            break;
        case Kind::BannerScreenPresented:
        case Kind::BannerScreenDismissed:
        case Kind::BannerLeftApplication:
            break;
        case Kind::Impression:
            TrackImpressionRevenue(e.impression, AdsManager::LastLocationShowAds());
            // A phone's banner impression asks for the next bid in advance, so the SDK has new
            // data when it refreshes the banner by itself.
            if (e.impression.adUnit == "banner" && useHeaderBidding() && !IsTablet(screen))
                requestBannerBid(false);
            break;
    }
}

void MediationAdapter::onApplicationPause(bool paused) {
    sdk_->OnApplicationPause(paused);
}

void MediationAdapter::onUpdate() {
    // Unscaled time keeps the SDK's clock moving while timeScale is 0.
    sdk_->Update(world()->time.unscaledTime);
}

}  // namespace AFramework::Ads
