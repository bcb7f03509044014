#include "ads/AdsTracking.h"

#include <nlohmann/json.hpp>

#include "analytics/TrackingManager.h"

namespace AFramework::Ads {

namespace {
const char* kindPart(AdsType type) {
    switch (type) {
        case AdsType::Banner:
            return "BANNER";
        case AdsType::Interstitial:
            return "INTERSTITIAL";
        case AdsType::RewardedVideo:
            return "REWARD";
        case AdsType::NUM:
            break;
    }
    return nullptr;
}
}  // namespace

// The view and click counters with their milestone events belong to the tracking hub; these
// send the fixed per-ad events.
void TrackAdsShow(AdsType type) {
    if (const char* k = kindPart(type))
        TrackingManager::TrackEvent(std::string("ADS_") + k + "_SHOW");
}

void TrackAdsClick(AdsType type) {
    if (const char* k = kindPart(type))
        TrackingManager::TrackEvent(std::string("ADS_") + k + "_CLICK");
}

void TrackAdsComplete(AdsType type, const std::string& reason) {
    if (const char* k = kindPart(type))
        TrackingManager::TrackEvent(std::string("ADS_") + k + "_COMPLETE", {{"location", reason}});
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
    p.emplace_back("valuemicros", i.revenue ? *i.revenue * 1000000.0 : 0.0);
    p.emplace_back("value", i.revenue.value_or(0.0));
    p.emplace_back("currency", "USD");
    if (!placement.empty() && (i.adUnit == "interstitial" || i.adUnit == "rewarded_video"))
        p.emplace_back("param_placement", placement);
    TrackingManager::TrackEvent("ad_revenue_sdk", p);
}

}  // namespace AFramework::Ads
