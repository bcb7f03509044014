/*
 * Passes ad shows, clicks and completions straight to the tracking hub, and turns the revenue data
 * of one impression into a single analytics event. Nothing is stored here between calls.
 */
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
    AFramework::Analytics::Parameters p;
    p.emplace_back("mediation_type", MEDIATION_TYPE);
    p.emplace_back("ad_unit", i.adUnit);
    p.emplace_back("ad_network", i.adNetwork);
    p.emplace_back("country", i.country);
    p.emplace_back("instance_name", i.instanceName);
    p.emplace_back("instance_id", i.instanceId);
    p.emplace_back("placement", i.placement);
    p.emplace_back("ab", i.ab);
    p.emplace_back("lifetime_revenue", i.lifetimeRevenue);
    p.emplace_back("conversion_value", i.conversionValue);
    // The same revenue goes out twice, in millionths and in whole units: 0.0125 gives 12500 here
    // and 0.0125 in "value". An impression without revenue reports 0 in both.
    p.emplace_back("valuemicros", i.revenue ? *i.revenue * 1000000.0 : 0.0);
    p.emplace_back("value", i.revenue.value_or(0.0));
    p.emplace_back("currency", "USD");
    // The caller's reason belongs to the last full-screen ad, so a banner impression must not
    // carry it. The SDK's own placement is sent above for every unit.
    if (!placement.empty() && (i.adUnit == "interstitial" || i.adUnit == "rewarded_video"))
        p.emplace_back("param_placement", placement);
    TrackingManager::TrackToAnalyticsBackend("ad_revenue_sdk", p);
}

}  // namespace AFramework::Ads
