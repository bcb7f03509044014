#pragma once
// The one way analytics events leave the game: every event fans out to the backends, the
// limited ones also reach the attribution backend, and ad views and clicks are counted into
// milestone events. The hub lives for the whole run among the objects that survive scene
// loads. Without a hub (worlds that build no game) events are only kept for the driver.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/IAnalytic.h"
#include "core/IAds.h"
#include "core/ISpendEvents.h"
#include "engine/Node.h"
#include "framework/SingletonMono.h"
#include "nlohmann/json.hpp"

namespace services {
class ISocialEvents;
class IAttributionService;
}  // namespace services

/// One event sent to all backends, as the automation driver lists it.
struct TrackedEvent {
    std::string name;
    nlohmann::json params;
};

namespace AFramework::Analytics {

class TrackingManager : public engine::Node,
                        public SingletonMono<TrackingManager>,
                        public ISpendEvents {
  public:
    /// The outside services behind the backends; set before the hub is made.
    struct Outlets {
        std::shared_ptr<services::ISocialEvents> social;
        std::shared_ptr<services::IAttributionService> attribution;
        std::string attributionKey;  ///< the attribution service's key (an account value)
        std::string storeAppId;      ///< the app's store identifier
    };
    static void UseOutlets(Outlets outlets);

    TrackingManager();
    ~TrackingManager() override;

    std::vector<std::shared_ptr<IAnalytic>> Analytics;
    std::vector<std::shared_ptr<IAnalytic>> LimitedAnalytics;
    std::optional<std::string> AttributionID;

    static void TrackEvent(const std::string& eventName);
    static void TrackEvent(const std::string& eventName, const Parameters& parameters);
    static void TrackEvent(const std::string& eventName, const std::string& key,
                           const std::string& value);
    static void TrackLimitedEvent(const std::string& eventName);
    static void TrackLimitedEvent(const std::string& eventName, const Parameters& parameters);
    static void TrackAdsShow(AdsType adsType);
    static void TrackAdsComplete(AdsType adsType, const std::string& reason);
    static void TrackAdsClick(AdsType adsType);
    static void SetLimitedEventList(std::map<std::string, bool> list);
    /// Straight to the general analytics backend (the impression revenue report).
    static void TrackToAnalyticsBackend(const std::string& eventName, const Parameters& parameters);
    /// Diamonds spent go to the social backend alone; nothing spent, nothing sent.
    void LogSpendCreditsEvent(const std::string& contentName, int amount) override;

    /// The events sent to all backends in this world since the previous call, oldest first
    /// (at most the last 1000).
    static std::vector<TrackedEvent> TakeEvents();

    // Stored counters of ads shown and clicked.
    static constexpr const char* interAdView = "InterAdView";
    static constexpr const char* rewardAdView = "RewardAdView";
    static constexpr const char* adClicks = "AdClicks";

    void onCreated() override;
    void onApplicationPause(bool paused) override;
    bool wantsUpdate() const override { return false; }

  private:
    void InitTracking();
    void track(const std::string& eventName, Parameters parameters);
    void trackLimited(const std::string& eventName, const Parameters& parameters);

    std::string adViewEvent_ = "attribution_ad_view", adClickEvent_ = "attribution_ad_click",
                adTypeParam_ = "ad_type", idParam_ = "attribution_id";
};

}  // namespace AFramework::Analytics

using AFramework::Analytics::TrackingManager;
