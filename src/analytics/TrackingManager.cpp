/*
 * Central point through which game events reach the analytics backends. The static calls look up
 * the current TrackingManager and pass events to two groups: Analytics, the social and general
 * backends, and LimitedAnalytics, the attribution backend. Ordinary events are also recorded in
 * the world's HubState, with or without a manager, until TakeEvents collects them. UseOutlets has
 * to come before the manager is created, because InitTracking reads the outlets then. Ad views and
 * clicks are counted in the settings store, so their milestones carry on across runs.
 */
#include "analytics/TrackingManager.h"

#include <algorithm>
#include <climits>
#include <deque>

#include "analytics/Backends.h"
#include "core/Hook.h"
#include "engine/Services.h"
#include "platform/SettingsStore.h"
#include "services/AttributionService.h"

namespace AFramework::Analytics {

namespace {

struct Recorded {
    std::string name;
    Parameters params;
};

// Lives in the world rather than in the manager, so outlets, the limited list and recorded events
// do not depend on the node's lifetime.
struct HubState {
    TrackingManager::Outlets outlets;
    std::map<std::string, bool> LimitedEventList;
    std::deque<Recorded> recorded;
};

HubState& hub() {
    return engine::Services::current().get<HubState>();
}

constexpr size_t kRecordedMax = 1000;

void record(const std::string& eventName, const Parameters& parameters) {
    auto& rec = hub().recorded;
    // Drops the oldest event to make room: the 1001st pushes out the first.
    if (rec.size() >= kRecordedMax) rec.pop_front();
    rec.push_back({eventName, parameters});
}

bool isOneOf(int value, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

/// Add one to the stored counter `key` and answer the new count.
int bumpCounter(const char* key) {
    auto& store = platform::settings();
    int n = store.getInt(key, 0);
    // Stops at INT_MAX instead of overflowing.
    if (n < INT_MAX) ++n;
    store.setInt(key, n);
    return n;
}

nlohmann::json paramsJson(const Parameters& params) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& param : params) {
        // A plain reference, because a C++17 lambda cannot portably capture a structured binding.
        const std::string& key = param.first;
        std::visit([&j, &key](const auto& x) { j[key] = x; }, param.second);
    }
    return j;
}

}  // namespace

void TrackingManager::UseOutlets(Outlets outlets) {
    hub().outlets = std::move(outlets);
}

TrackingManager::TrackingManager() : engine::Node("TrackingManager") {
    registerInstance(this);
    // The hook does not own this node, so the destructor must withdraw it before the object goes.
    core::provideUnowned<ISpendEvents>(this);
}

TrackingManager::~TrackingManager() {
    core::withdraw<ISpendEvents>(this);
    forget(this);
}

void TrackingManager::onCreated() {
    InitTracking();
    // IP lookup at start belongs to the privacy-policy features and is not asked for here.
}

// Attribution comes first, so its install identifier is known before the other backends start. The
// backends are created even when their outlet is null; they check for that themselves.
void TrackingManager::InitTracking() {
    AttributionID.reset();
    const Outlets& o = hub().outlets;
    if (o.attribution) {
        adViewEvent_ = o.attribution->AdViewEvent();
        adClickEvent_ = o.attribution->AdClickEvent();
        adTypeParam_ = o.attribution->AdTypeParam();
        idParam_ = o.attribution->IdParam();
    }
    auto attribution = std::make_shared<AttributionAnalytics>(o.attribution);
    LimitedAnalytics.push_back(attribution);
    attribution->Init({o.attributionKey, o.storeAppId});
    if (attribution->InitSuccess) {
        std::string id = attribution->InstallId();
        // Stays unset when the service has no identifier yet, and track then adds no such
        // parameter.
        if (!id.empty()) AttributionID = id;
    }
    auto social = std::make_shared<SocialAnalytics>(o.social);
    Analytics.push_back(social);
    social->Init({});
    auto general = std::make_shared<AnalyticsBackend>();
    Analytics.push_back(general);
    general->Init({});
}

void TrackingManager::onApplicationPause(bool paused) {
    for (auto& a : Analytics) a->ApplicationOnPause(paused);
}

// Takes its own copy of the parameters so the install identifier can be added for the Analytics
// group. The limited send comes first and therefore goes without it.
void TrackingManager::track(const std::string& eventName, Parameters parameters) {
    if (hub().LimitedEventList.count(eventName)) trackLimited(eventName, parameters);
    if (AttributionID) SetParam(parameters, idParam_, *AttributionID);
    for (auto& a : Analytics) a->TrackEvent(eventName, parameters);
}

void TrackingManager::trackLimited(const std::string& eventName, const Parameters& parameters) {
    for (auto& a : LimitedAnalytics) a->TrackEvent(eventName, parameters);
}

void TrackingManager::TrackEvent(const std::string& eventName) {
    TrackEvent(eventName, Parameters{});
}

// Recorded as the caller gave it, before the install identifier is added. Without a manager the
// event is recorded but not sent.
void TrackingManager::TrackEvent(const std::string& eventName, const Parameters& parameters) {
    record(eventName, parameters);
    if (TrackingManager* tm = existing()) tm->track(eventName, parameters);
}

void TrackingManager::TrackEvent(const std::string& eventName, const std::string& key,
                                 const std::string& value) {
    TrackEvent(eventName, Parameters{{key, value}});
}

// Goes to the limited group alone and is not recorded, so TakeEvents does not return it.
void TrackingManager::TrackLimitedEvent(const std::string& eventName) {
    if (TrackingManager* tm = existing())
        for (auto& a : tm->LimitedAnalytics) a->TrackEvent(eventName);
}

void TrackingManager::TrackLimitedEvent(const std::string& eventName,
                                        const Parameters& parameters) {
    if (TrackingManager* tm = existing()) tm->trackLimited(eventName, parameters);
}

// Reaches the general backend directly, skipping the social backend, the limited list and the
// install identifier. Before the platform has started, the backend queues the event.
void TrackingManager::TrackToAnalyticsBackend(const std::string& eventName,
                                              const Parameters& parameters) {
    record(eventName, parameters);
    if (TrackingManager* tm = existing())
        for (auto& a : tm->Analytics)
            if (auto* general = dynamic_cast<AnalyticsBackend*>(a.get()))
                general->Track(eventName, parameters);
}

// Zero and negative amounts are ignored.
void TrackingManager::LogSpendCreditsEvent(const std::string& contentName, int amount) {
    if (amount <= 0) return;
    for (auto& a : Analytics)
        if (auto* social = dynamic_cast<SocialAnalytics*>(a.get()))
            social->LogSpendCreditsEvent(contentName, amount);
}

void TrackingManager::SetLimitedEventList(std::map<std::string, bool> list) {
    hub().LimitedEventList = std::move(list);
}

// Sends the show event, the limited ad view, then any milestones. With 3 interstitials and 1
// rewarded video stored, another interstitial makes the counts 4 and 1: the sum 5 sends
// "ad_view_5" and the limited "ad_views_5", while 4 is no milestone of its own.
void TrackingManager::TrackAdsShow(AdsType adsType) {
    auto& store = platform::settings();
    // Both counts are read because the sum needs them, though at most one is raised below.
    int inters = store.getInt(interAdView, 0);
    int rewards = store.getInt(rewardAdView, 0);
    switch (adsType) {
        case AdsType::RewardedVideo:
            TrackEvent("ADS_REWARD_SHOW");
            rewards = bumpCounter(rewardAdView);
            break;
        case AdsType::Interstitial:
            TrackEvent("ADS_INTERSTITIAL_SHOW");
            inters = bumpCounter(interAdView);
            break;
        case AdsType::Banner:
            TrackEvent("ADS_BANNER_SHOW");
            break;
        case AdsType::NUM:
            return;
    }
    TrackingManager* tm = existing();
    // The fallback names only fill the arguments: without a manager TrackLimitedEvent sends
    // nothing.
    const std::string adTypeParam = tm ? tm->adTypeParam_ : "ad_type";
    TrackLimitedEvent(tm ? tm->adViewEvent_ : "attribution_ad_view",
                      Parameters{{adTypeParam, std::string(adsTypeName(adsType))}});
    // Banners are not counted, so without this a banner shown at a milestone sum would report it
    // again.
    if (adsType != AdsType::Interstitial && adsType != AdsType::RewardedVideo) return;
    // Widened before adding, since two large counters could overflow an int; the bound of 35 then
    // makes the cast back exact.
    const long long sum = static_cast<long long>(inters) + rewards;
    if (sum <= 35 && isOneOf(static_cast<int>(sum), {5, 10, 15, 20, 25, 30, 35})) {
        TrackEvent("ad_view_" + std::to_string(sum));
        TrackLimitedEvent("ad_views_" + std::to_string(sum));
    }
    if (adsType == AdsType::Interstitial && isOneOf(inters, {5, 10, 15, 20, 25, 30, 35})) {
        const std::string name = "ad_views_inters_" + std::to_string(inters);
        TrackEvent(name);
        TrackLimitedEvent(name);
    }
    if (adsType == AdsType::RewardedVideo && isOneOf(rewards, {5, 10, 15, 20, 25, 30, 35, 40})) {
        const std::string name = "ad_views_reward_" + std::to_string(rewards);
        TrackEvent(name);
        TrackLimitedEvent(name);
    }
}

void TrackingManager::TrackAdsComplete(AdsType adsType, const std::string& reason) {
    // NUM yields null, and nothing is sent for it.
    const char* name = adsType == AdsType::Banner          ? "ADS_BANNER_COMPLETE"
                       : adsType == AdsType::Interstitial  ? "ADS_INTERSTITIAL_COMPLETE"
                       : adsType == AdsType::RewardedVideo ? "ADS_REWARD_COMPLETE"
                                                           : nullptr;
    if (name) TrackEvent(name, "location", reason);
}

void TrackingManager::TrackAdsClick(AdsType adsType) {
    // One counter serves all ad types, so a banner click and four video clicks together reach
    // "ad_clicks_5".
    const int clicks = bumpCounter(adClicks);
    if (isOneOf(clicks, {1, 5, 8, 10, 15, 20, 25, 30})) {
        const std::string name = "ad_clicks_" + std::to_string(clicks);
        TrackEvent(name);
        TrackLimitedEvent(name);
    }
    const char* name = adsType == AdsType::Banner          ? "ADS_BANNER_CLICK"
                       : adsType == AdsType::Interstitial  ? "ADS_INTERSTITIAL_CLICK"
                       : adsType == AdsType::RewardedVideo ? "ADS_REWARD_CLICK"
                                                           : nullptr;
    if (name) TrackEvent(name);
    TrackingManager* tm = existing();
    TrackLimitedEvent(
        tm ? tm->adClickEvent_ : "attribution_ad_click",
        Parameters{{tm ? tm->adTypeParam_ : "ad_type", std::string(adsTypeName(adsType))}});
}

// Hands over the recorded events, oldest first, and empties the record, so a second call straight
// after returns none.
std::vector<TrackedEvent> TrackingManager::TakeEvents() {
    std::vector<TrackedEvent> out;
    auto& rec = hub().recorded;
    out.reserve(rec.size());
    for (auto& r : rec) out.push_back({r.name, paramsJson(r.params)});
    rec.clear();
    return out;
}

}  // namespace AFramework::Analytics
