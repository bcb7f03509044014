#pragma once
// The kinds of ad the game shows.
enum class AdsType { Banner, Interstitial, RewardedVideo };

/// "Banner", "Interstitial" or "RewardedVideo".
inline const char* AdsTypeName(AdsType t) {
    switch (t) {
        case AdsType::Banner:
            return "Banner";
        case AdsType::Interstitial:
            return "Interstitial";
        case AdsType::RewardedVideo:
            return "RewardedVideo";
    }
    return "Unknown";
}
