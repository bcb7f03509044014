#pragma once
// The kinds of ad the game shows.
enum class AdsType { Banner = 0, Interstitial = 1, RewardedVideo = 2, NUM = 3 };

/// "Banner", "Interstitial" or "RewardedVideo".
inline const char* AdsTypeName(AdsType t) {
    switch (t) {
        case AdsType::Banner:
            return "Banner";
        case AdsType::Interstitial:
            return "Interstitial";
        case AdsType::RewardedVideo:
            return "RewardedVideo";
        case AdsType::NUM:
            break;
    }
    return "Unknown";
}
