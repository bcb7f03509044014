/*
 * Simulates loading, showing and bidding for ads. Load results and events are posted as timed jobs
 * to one network thread, which sets the ready flags and calls the listener. Update moves that
 * thread's clock, puts a loaded banner on screen and starts rewarded loads by itself, so it has to
 * be called regularly. One showing_ slot covers both full-screen kinds, and Watch, Skip or
 * FailShow empties it before another ad can show. LocalBidSource answers on the same thread, and a
 * price handed to SetNetworkData becomes the revenue of that unit's next impression.
 */
#include "services/LocalAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "framework/GameConfig.h"

namespace services {

const char* eventName(MediationEvent::Kind kind) {
    using K = MediationEvent::Kind;
    switch (kind) {
        case K::RewardedOpened:
            return "RewardedOpened";
        case K::RewardedClosed:
            return "RewardedClosed";
        case K::RewardedAvailable:
            return "RewardedAvailable";
        case K::RewardedUnavailable:
            return "RewardedUnavailable";
        case K::Rewarded:
            return "Rewarded";
        case K::RewardedShowFailed:
            return "RewardedShowFailed";
        case K::RewardedClicked:
            return "RewardedClicked";
        case K::InterstitialReady:
            return "InterstitialReady";
        case K::InterstitialLoadFailed:
            return "InterstitialLoadFailed";
        case K::InterstitialShowSucceeded:
            return "InterstitialShowSucceeded";
        case K::InterstitialShowFailed:
            return "InterstitialShowFailed";
        case K::InterstitialClicked:
            return "InterstitialClicked";
        case K::InterstitialOpened:
            return "InterstitialOpened";
        case K::InterstitialClosed:
            return "InterstitialClosed";
        case K::BannerLoaded:
            return "BannerLoaded";
        case K::BannerLoadFailed:
            return "BannerLoadFailed";
        case K::BannerClicked:
            return "BannerClicked";
        case K::BannerScreenPresented:
            return "BannerScreenPresented";
        case K::BannerScreenDismissed:
            return "BannerScreenDismissed";
        case K::BannerLeftApplication:
            return "BannerLeftApplication";
        case K::Impression:
            return "Impression";
    }
    return "?";
}

namespace {
// An out-of-range rate is pulled to the nearest end, so 1.7 becomes 1, while NaN or infinity gives
// the fallback.
double unitInterval(double v, double fallback) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : fallback;
}
// Unlike unitInterval, this replaces a bad value and does not clamp it: -1 gives the fallback, not
// 0.
double nonNegative(double v, double fallback) {
    return std::isfinite(v) && v >= 0 ? v : fallback;
}
const char* unitText(AdUnit unit) {
    switch (unit) {
        case AdUnit::Banner:
            return "banner";
        case AdUnit::Interstitial:
            return "interstitial";
        case AdUnit::RewardedVideo:
            return "rewarded_video";
    }
    return "";
}
}  // namespace

LocalAdSettings LocalAdSettings::FromConfig(const GameConfig& c) {
    LocalAdSettings s;
    s.fillBanner = unitInterval(c.number("ads.fill.banner", s.fillBanner), s.fillBanner);
    s.fillInterstitial =
        unitInterval(c.number("ads.fill.interstitial", s.fillInterstitial), s.fillInterstitial);
    s.fillRewarded = unitInterval(c.number("ads.fill.rewarded", s.fillRewarded), s.fillRewarded);
    s.latencyMin = nonNegative(c.number("ads.latency.min", s.latencyMin), s.latencyMin);
    s.latencyMax = nonNegative(c.number("ads.latency.max", s.latencyMax), s.latencyMax);
    // Keeps the range in order even when only one end is configured: a minimum of 3 against the
    // default maximum of 2 becomes 2 to 3.
    if (s.latencyMax < s.latencyMin) std::swap(s.latencyMin, s.latencyMax);
    s.network = c.flag("ads.network", s.network);
    s.bidPrice = nonNegative(c.number("ads.bid.price", s.bidPrice), s.bidPrice);
    s.bidFail = c.flag("ads.bid.fail", s.bidFail);
    s.bidLatency = nonNegative(c.number("ads.bid.latency", s.bidLatency), s.bidLatency);
    s.revenueBanner = nonNegative(c.number("ads.revenue.banner", s.revenueBanner), s.revenueBanner);
    s.revenueInterstitial = nonNegative(c.number("ads.revenue.interstitial", s.revenueInterstitial),
                                        s.revenueInterstitial);
    s.revenueRewarded =
        nonNegative(c.number("ads.revenue.rewarded", s.revenueRewarded), s.revenueRewarded);
    s.rewardedBeforeClosed = c.text("ads.rewardedEventOrder", "rewardedFirst") != "closedFirst";
    s.rewardedRetry = nonNegative(c.number("ads.rewardedRetry", s.rewardedRetry), s.rewardedRetry);
    return s;
}

double& LocalAdSettings::fill(AdUnit unit) {
    switch (unit) {
        case AdUnit::Banner:
            return fillBanner;
        case AdUnit::Interstitial:
            return fillInterstitial;
        case AdUnit::RewardedVideo:
            break;
    }
    return fillRewarded;
}

LocalAdNetwork::LocalAdNetwork(LocalAdSettings settings, uint64_t seed)
    : settings_(settings), rng_(seed) {}

// Jobs may still run during this body, as thread_ is destroyed after it. Once the listener is
// cleared later deliveries do nothing, though one that has already copied it can still make its
// call.
LocalAdNetwork::~LocalAdNetwork() {
    std::lock_guard lock(listenerMutex_);
    listener_ = nullptr;
}

// Without a rewarded unit the next try lies at infinity, a time the clock in Update does not
// reach, so no separate flag is needed.
void LocalAdNetwork::Init(const std::string&, const std::vector<AdUnit>& units) {
    inited_ = true;
    // Rewarded videos load by themselves once the unit is set up.
    if (std::find(units.begin(), units.end(), AdUnit::RewardedVideo) != units.end())
        rewardedNextTry_ = now_;
    else
        rewardedNextTry_ = INFINITY;
}

void LocalAdNetwork::SetListener(Listener listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

double LocalAdNetwork::latency() {
    return settings_.latencyMin + (settings_.latencyMax - settings_.latencyMin) * rng_.value();
}

bool LocalAdNetwork::fills(AdUnit unit) {
    // Draw in every case, so a change of fill rate does not shift later latencies.
    const float roll = rng_.value();
    return settings_.network && roll < settings_.fill(unit);
}

void LocalAdNetwork::deliver(const MediationEvent& event) {
    Listener l;
    {
        std::lock_guard lock(listenerMutex_);
        // The lock covers only the copy. The mutex is not recursive, so a listener that calls
        // SetListener would deadlock if it ran with the lock held.
        l = listener_;
    }
    if (l) l(event);
}

void LocalAdNetwork::postAt(double due, MediationEvent event) {
    thread_.post(due, [this, event = std::move(event)] { deliver(event); });
}

// Goes through the thread although it is due now, so the listener does not run inside the caller's
// own call. Events emitted together share one due time; their order rests on the thread running
// equally due jobs as posted.
void LocalAdNetwork::Emit(MediationEvent event) {
    postAt(now_, std::move(event));
}

void LocalAdNetwork::Update(double realSeconds) {
    now_ = std::max(now_, realSeconds);
    thread_.advanceTo(now_);
    // Cleared by the clock, at the same due time as the load's job, so the job itself need not
    // touch this flag.
    if (rewardedLoading_ && now_ >= rewardedLoadDone_) rewardedLoading_ = false;
    syncBanner();
    // A video is fetched only when none is ready, loading or on screen. The last test matters
    // because showing a video clears rewardedAvailable_, and without it the next load would start
    // behind the ad.
    if (inited_ && !rewardedAvailable_ && !rewardedLoading_ && now_ >= rewardedNextTry_ &&
        !(showing_ && showing_->unit == AdUnit::RewardedVideo))
        startRewardedLoad();
}

void LocalAdNetwork::startRewardedLoad() {
    const double wait = latency();
    const bool filled = fills(AdUnit::RewardedVideo);
    rewardedLoading_ = true;
    rewardedLoadDone_ = now_ + wait;
    // The retry delay counts from the load's end: started at 10 with a wait of 1.25, an unfilled
    // load is tried again from 16.25 with the default 5 seconds. A filled one adds no delay, as
    // rewardedAvailable_ then holds back further loads.
    rewardedNextTry_ = now_ + wait + (filled ? 0 : settings_.rewardedRetry);
    thread_.post(now_ + wait, [this, filled] {
        if (filled) {
            rewardedAvailable_ = true;
            deliver({MediationEvent::Kind::RewardedAvailable, {}, {}});
        } else {
            deliver({MediationEvent::Kind::RewardedUnavailable,
                     settings_.network ? "no fill" : "no network",
                     {}});
        }
    });
}

// ------------------------------------------------------------------ banner

void LocalAdNetwork::LoadBanner(BannerSize size, BannerEdge edge) {
    ++bannerLoads_;
    lastBannerSize_ = size;
    lastBannerEdgeRequested_ = edge;
    const double wait = latency();
    const bool filled = fills(AdUnit::Banner);
    // The outcome and its reason are settled at the request; a later change of network does not
    // alter this load.
    const bool online = settings_.network;
    // Ties the job to the present banner: DestroyBanner raises the number, so a job posted before
    // it finds a mismatch.
    const uint64_t generation = bannerGeneration_;
    thread_.post(now_ + wait, [this, filled, online, edge, generation] {
        // A banner destroyed meanwhile never reports.
        if (generation != bannerGeneration_) return;
        if (filled) {
            bannerEdge_ = edge;
            // Only marks the banner as loaded. The strip goes up in the next syncBanner call, for
            // instance from Update, which keeps presenter calls out of this job.
            bannerLoaded_ = true;
            deliver({MediationEvent::Kind::BannerLoaded, {}, {}});
        } else {
            deliver(
                {MediationEvent::Kind::BannerLoadFailed, online ? "no fill" : "no network", {}});
        }
    });
}

void LocalAdNetwork::DisplayBanner() {
    bannerWanted_ = true;
    syncBanner();
}

void LocalAdNetwork::HideBanner() {
    bannerWanted_ = false;
    syncBanner();
}

void LocalAdNetwork::DestroyBanner() {
    ++bannerDestroys_;
    ++bannerGeneration_;
    // bannerWanted_ is left alone, so a banner loaded later appears without a new DisplayBanner.
    bannerLoaded_ = false;
    syncBanner();
}

// Acts only when the wanted-and-loaded state changes, so repeated calls do nothing. Each change to
// visible counts as an impression: hiding and displaying the same banner again emits a second one.
void LocalAdNetwork::syncBanner() {
    const bool onScreen = bannerWanted_ && bannerLoaded_;
    if (onScreen == bannerShown_) return;
    bannerShown_ = onScreen;
    if (onScreen) {
        if (presenter_) presenter_->ShowBannerStrip(bannerEdge_);
        emitImpression(AdUnit::Banner, "");
    } else if (presenter_) {
        presenter_->HideBannerStrip();
    }
}

void LocalAdNetwork::ClickBanner() {
    if (bannerShown_) Emit({MediationEvent::Kind::BannerClicked, {}, {}});
}

// ------------------------------------------------------------------ full screen

void LocalAdNetwork::LoadInterstitial() {
    ++interstitialLoads_;
    const double wait = latency();
    const bool filled = fills(AdUnit::Interstitial);
    const bool online = settings_.network;
    thread_.post(now_ + wait, [this, filled, online] {
        if (filled) {
            interstitialReady_ = true;
            deliver({MediationEvent::Kind::InterstitialReady, {}, {}});
        } else {
            deliver({MediationEvent::Kind::InterstitialLoadFailed,
                     online ? "No fill for the interstitial" : "No network connection",
                     {}});
        }
    });
}

void LocalAdNetwork::ShowInterstitial(const std::string& placement) {
    using K = MediationEvent::Kind;
    // The slot is shared, so a rewarded video on screen also blocks an interstitial, and that
    // reason is the one reported when both apply.
    if (showing_ || !interstitialReady_) {
        Emit({K::InterstitialShowFailed, showing_ ? "An ad is showing" : "No ad ready", {}});
        return;
    }
    // Showing uses the ad up. Another needs a new LoadInterstitial, unlike rewarded videos, which
    // Update reloads.
    interstitialReady_ = false;
    showing_ = Showing{AdUnit::Interstitial, placement};
    Emit({K::InterstitialOpened, {}, {}});
    Emit({K::InterstitialShowSucceeded, {}, {}});
    emitImpression(AdUnit::Interstitial, placement);
    if (presenter_) presenter_->ShowFullScreen(AdUnit::Interstitial, placement);
}

void LocalAdNetwork::ShowRewardedVideo(const std::string& placement) {
    using K = MediationEvent::Kind;
    if (showing_ || !rewardedAvailable_) {
        Emit({K::RewardedShowFailed, showing_ ? "An ad is showing" : "No video available", {}});
        return;
    }
    rewardedAvailable_ = false;
    showing_ = Showing{AdUnit::RewardedVideo, placement};
    Emit({K::RewardedUnavailable, {}, {}});
    Emit({K::RewardedOpened, {}, {}});
    emitImpression(AdUnit::RewardedVideo, placement);
    if (presenter_) presenter_->ShowFullScreen(AdUnit::RewardedVideo, placement);
}

// Callers emit their closing events first, since they choose them by the unit in showing_, which
// is emptied here.
void LocalAdNetwork::endFullScreen() {
    const bool wasRewarded = showing_ && showing_->unit == AdUnit::RewardedVideo;
    showing_.reset();
    if (presenter_) presenter_->EndFullScreen();
    // The next video loads once this one is gone.
    if (wasRewarded) rewardedNextTry_ = now_;
}

bool LocalAdNetwork::Watch() {
    using K = MediationEvent::Kind;
    if (!showing_) return false;
    if (showing_->unit == AdUnit::RewardedVideo) {
        // Either order can be configured, so a listener must not take the close to mean that no
        // reward will follow.
        if (settings_.rewardedBeforeClosed) {
            Emit({K::Rewarded, {}, {}});
            Emit({K::RewardedClosed, {}, {}});
        } else {
            Emit({K::RewardedClosed, {}, {}});
            Emit({K::Rewarded, {}, {}});
        }
    } else {
        Emit({K::InterstitialClosed, {}, {}});
    }
    endFullScreen();
    return true;
}

// For a video the missing Rewarded event is all that separates this from Watch.
bool LocalAdNetwork::Skip() {
    using K = MediationEvent::Kind;
    if (!showing_) return false;
    Emit({showing_->unit == AdUnit::RewardedVideo ? K::RewardedClosed : K::InterstitialClosed,
          {},
          {}});
    endFullScreen();
    return true;
}

bool LocalAdNetwork::FailShow() {
    using K = MediationEvent::Kind;
    if (!showing_) return false;
    Emit({showing_->unit == AdUnit::RewardedVideo ? K::RewardedShowFailed
                                                  : K::InterstitialShowFailed,
          "The ad failed while showing",
          {}});
    endFullScreen();
    return true;
}

void LocalAdNetwork::ClickFullScreen() {
    using K = MediationEvent::Kind;
    if (!showing_) return;
    Emit({showing_->unit == AdUnit::RewardedVideo ? K::RewardedClicked : K::InterstitialClicked,
          {},
          {}});
}

void LocalAdNetwork::SetNetwork(bool on) {
    if (settings_.network == on) return;
    settings_.network = on;
    // Coming back online starts nothing here: Update retries a rewarded video once
    // rewardedNextTry_ has passed, and a dropped interstitial has to be loaded again.
    if (on) return;
    interstitialReady_ = false;
    if (rewardedAvailable_) {
        rewardedAvailable_ = false;
        Emit({MediationEvent::Kind::RewardedUnavailable, "no network", {}});
    }
}

void LocalAdNetwork::SetNetworkData(const std::string&, const std::string& data) {
    ++networkData_;
    auto j = nlohmann::json::parse(data, nullptr, false);
    if (!j.is_object() || !j.contains("price") || !j["price"].is_number()) return;
    const std::string unit = j.value("unit", "");
    const double price = j["price"].get<double>();
    // A newer bid replaces one still waiting. Neither branch takes a rewarded unit, so rewarded
    // impressions earn the configured revenue.
    if (unit == "banner") bid_[static_cast<int>(AdUnit::Banner)] = price;
    if (unit == "interstitial") bid_[static_cast<int>(AdUnit::Interstitial)] = price;
}

void LocalAdNetwork::emitImpression(AdUnit unit, const std::string& placement) {
    // A reference, so the reset below empties the stored bid and it pays for one impression only.
    // With a bid of 0.5 and the default 0.01, the first interstitial earns 0.5 and the second
    // 0.01, a lifetime total of 0.51.
    auto& bid = bid_[static_cast<int>(unit)];
    double revenue = unit == AdUnit::Banner         ? settings_.revenueBanner
                     : unit == AdUnit::Interstitial ? settings_.revenueInterstitial
                                                    : settings_.revenueRewarded;
    if (bid) revenue = *bid;
    bid.reset();
    lifetimeRevenue_ += revenue;
    MediationEvent e{MediationEvent::Kind::Impression, {}, {}};
    e.impression.adUnit = unitText(unit);
    e.impression.adNetwork = "house";
    e.impression.instanceName = "house";
    // A character, not "0": GCC 12 at -O3 warns (-Wrestrict) on a one-letter literal here.
    e.impression.instanceId = '0';
    e.impression.placement = placement;
    e.impression.revenue = revenue;
    e.impression.lifetimeRevenue = lifetimeRevenue_;
    Emit(std::move(e));
}

// ------------------------------------------------------------------ bids

std::shared_ptr<BidRequest> LocalBidSource::CreateBannerRequest(int width, int height,
                                                                const std::string& slot) {
    return std::make_shared<BidRequest>(BidRequest{BidRequest::Kind::Banner, width, height, slot});
}

std::shared_ptr<BidRequest> LocalBidSource::CreateInterstitialRequest(const std::string& slot) {
    return std::make_shared<BidRequest>(
        BidRequest{BidRequest::Kind::StaticInterstitial, 0, 0, slot});
}

std::shared_ptr<BidRequest> LocalBidSource::CreateVideoInterstitialRequest(
    int width, int height, const std::string& slot) {
    return std::make_shared<BidRequest>(
        BidRequest{BidRequest::Kind::VideoInterstitial, width, height, slot});
}

void LocalBidSource::Load(std::shared_ptr<BidRequest> request, Success ok, Failure fail) {
    ++requests_;
    last_ = request;
    const LocalAdSettings& s = network_.settings();
    // Answer and price are fixed at the request, so later changes of the settings leave it alone.
    // The job captures the shared request and not this object, so the request stays alive until
    // answered, even after ReleaseFetcher.
    const bool answers = s.network && !s.bidFail;
    const double price = s.bidPrice;
    network_.thread().post(network_.thread().now() + s.bidLatency,
                           [request, ok = std::move(ok), fail = std::move(fail), answers, price] {
                               if (answers)
                                   ok(BidResponse{price, request->slot, request->kind});
                               else
                                   fail("No bid");
                           });
}

// Writes the "price" and "unit" members that SetNetworkData reads, so names and unit texts must
// stay in step with it. Static and video interstitials share one unit text, as their bids wait in
// the same place.
std::string LocalBidSource::NetworkData(const BidResponse& response) {
    nlohmann::json j{
        {"price", response.price},
        {"slot", response.slot},
        {"unit", response.kind == BidRequest::Kind::Banner ? "banner" : "interstitial"}};
    return j.dump();
}

}  // namespace services
