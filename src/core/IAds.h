#pragma once
// Advertising as the game asks for it (`AdsManager` provides it). Every request takes a
// callback that is called exactly once; without an ad manager nothing is available and the
// callback gets false at once.
#include <functional>
#include <string>

class IAds {
  public:
    virtual ~IAds() = default;
    virtual bool IsInterstitialAvailable() { return false; }
    virtual bool IsRewardedVideoAvailable() { return false; }
    /// AdsManager.DelayShowInters(callback, placement).
    virtual void DelayShowInters(std::function<void(bool)> done, const std::string& placement) {
        (void)placement;
        if (done) done(false);
    }
    /// A rewarded video; true only when it earned its reward.
    virtual void ShowRewardedVideo(std::function<void(bool)> done, const std::string& placement) {
        (void)placement;
        if (done) done(false);
    }
    /// MessageOverlay.Show(text): the full-screen loading message; stops game time.
    virtual void ShowMessageOverlay(const std::string& text) { (void)text; }
};
