#pragma once
// Advertising as the screens and the board ask for it (`AdsManager` provides it). Every
// request takes a callback that is called exactly once; without an ad manager nothing is
// available and the callback gets false at once.
#include <functional>
#include <string>

#include "core/AdsType.h"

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

/// True when an interstitial closed normally or a rewarded video earned its reward.
using AdCallback = std::function<void(bool)>;

class IAds {
  public:
    virtual ~IAds() = default;

    virtual void ShowBanner() {}
    virtual void HideBanner() {}
    /// An interstitial now if one is ready.
    virtual void ShowInterstitial(AdCallback done, const std::string& placement) {
        (void)placement;
        if (done) done(false);
    }
    /// An interstitial after a short real-time wait behind the loading message, which the
    /// caller has shown (AdsManager.DelayShowInters).
    virtual void DelayShowInters(AdCallback done, const std::string& placement) {
        (void)placement;
        if (done) done(false);
    }
    /// A rewarded video; true only when it earned its reward.
    virtual void ShowRewardedVideo(AdCallback done, const std::string& placement) {
        (void)placement;
        if (done) done(false);
    }
    /// An interstitial is ready (the screen manager's CanShowInter).
    virtual bool IsInterstitialAvailable() { return false; }
    /// Screens poll it every frame to enable their video buttons.
    virtual bool IsRewardedVideoAvailable() { return false; }
    virtual bool IsRewardShowing() { return false; }
    virtual int GetRewardAdsViewNumber() { return 0; }

    /// MessageOverlay.Show(text): the full-screen loading message; stops game time.
    virtual void ShowMessageOverlay(const std::string& text) { (void)text; }
    /// MessageOverlay.InstantHide().
    virtual void HideMessageOverlay() {}
};
