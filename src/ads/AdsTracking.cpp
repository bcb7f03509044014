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
    TrackingManager::TrackEvent("ad_revenue_sdk", nlohmann::json(p));
}

}  // namespace AFramework::Ads
