#pragma once
// Advertising as the screens and the board ask for it. The bodies below are the behaviour
// while no ad manager exists: nothing to show, and every callback hears false at once.
#include <functional>
#include <string>

namespace core {

enum class AdsType { Banner = 0, Interstitial = 1, RewardedVideo = 2, NUM = 3 };
enum class BannerPosition {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

/// "Banner", "Interstitial", "RewardedVideo".
inline const char* adsTypeName(AdsType type) {
    switch (type) {
        case AdsType::Banner:
            return "Banner";
        case AdsType::Interstitial:
            return "Interstitial";
        case AdsType::RewardedVideo:
            return "RewardedVideo";
        case AdsType::NUM:
            break;
    }
    return "NUM";
}

/// Called exactly once: true when an interstitial closed normally or a rewarded video earned
/// its reward.
using AdCallback = std::function<void(bool)>;

class IAds {
  public:
    virtual ~IAds() = default;

    virtual void ShowBanner() {}
    virtual void HideBanner() {}
    /// An interstitial now if one is ready.
    virtual void ShowInterstitial(AdCallback callback, const std::string& /*reason*/) {
        if (callback) callback(false);
    }
    /// An interstitial after a short real-time wait behind the loading message, which the
    /// caller has shown.
    virtual void DelayShowInters(AdCallback callback, const std::string& /*reason*/) {
        if (callback) callback(false);
    }
    virtual void ShowRewardVideo(AdCallback callback, const std::string& /*reason*/) {
        if (callback) callback(false);
    }
    /// Screens poll it every frame to enable their video buttons.
    virtual bool IsRewardAvailable() { return false; }
    virtual bool IsInterstitialAvailabie() { return false; }
    virtual bool IsRewardShowing() { return false; }
    virtual int GetRewardAdsViewNumber() { return 0; }

    /// The full-screen loading message; it stops game time while it shows.
    virtual void ShowMessageOverlay(const std::string& /*text*/) {}
    virtual void HideMessageOverlay() {}
};

}  // namespace core
