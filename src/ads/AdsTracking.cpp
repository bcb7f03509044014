#include "ads/AdsTracking.h"

#include <nlohmann/json.hpp>

#include "analytics/TrackingManager.h"

namespace AFramework::Ads {

// The hub counts views and clicks into their milestone events besides the fixed ones.
void TrackAdsShow(AdsType type) {
    TrackingManager::TrackAdsShow(type);
}

void TrackAdsClick(AdsType type) {
    TrackingManager::TrackAdsClick(type);
}

void TrackAdsComplete(AdsType type, const std::string& reason) {
    TrackingManager::TrackAdsComplete(type, reason);
}

void TrackImpressionRevenue(const services::ImpressionData& i, const std::string& placement) {
    nlohmann::ordered_json p;
    p["mediation_type"] = MEDIATION_TYPE;
    p["ad_unit"] = i.adUnit;
    p["ad_network"] = i.adNetwork;
    p["country"] = i.country;
    p["instance_name"] = i.instanceName;
    p["instance_id"] = i.instanceId;
    p["placement"] = i.placement;
    p["ab"] = i.ab;
    p["lifetime_revenue"] = i.lifetimeRevenue;
    p["conversion_value"] = i.conversionValue;
    p["valuemicros"] = i.revenue ? *i.revenue * 1000000.0 : 0.0;
    p["value"] = i.revenue.value_or(0.0);
    p["currency"] = "USD";
    if (!placement.empty() && (i.adUnit == "interstitial" || i.adUnit == "rewarded_video"))
        p["param_placement"] = placement;
    TrackingManager::TrackToAnalyticsBackend("ad_revenue_sdk",
                                             AFramework::Analytics::ParametersFromJson(p));
}

}  // namespace AFramework::Ads
