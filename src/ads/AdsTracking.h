#pragma once
// The ad events the adapter reports: shows, clicks, completions and impression revenue.
#include <string>

#include "core/IAds.h"
#include "services/MediationSdk.h"

namespace AFramework::Ads {

void TrackAdsShow(AdsType type);
void TrackAdsClick(AdsType type);
void TrackAdsComplete(AdsType type, const std::string& reason);
/// "ad_revenue_sdk" for one impression; `placement` is the reason of the last full-screen ad.
void TrackImpressionRevenue(const services::ImpressionData& impression,
                            const std::string& placement);

/// The mediation platform's name as the revenue report carries it.
inline constexpr const char* MEDIATION_TYPE = "local";

}  // namespace AFramework::Ads
