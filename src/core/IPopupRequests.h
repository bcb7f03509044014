#pragma once
// What the board asks of the screen manager after a move: popups by name, the shield, and
// the rating and ad-break clocks. Without a screen manager nothing opens.
#include <string>

class IPopupRequests {
  public:
    virtual ~IPopupRequests() = default;
    /// Open the popup `name` over the game; false when the game has no such popup (yet).
    virtual bool LoadPopup(const std::string& name) {
        (void)name;
        return false;
    }
    virtual void EnableShield() {}
    virtual void DisableShield() {}
    virtual void ResetAdBreakTime() {}
    /// A booster was used: the popups waiting for the move are dropped and the next ad
    /// break comes sooner.
    virtual void AfterUseBooster() {}
    virtual void CheckAndShowAdBreak() {}
    virtual bool CanShowRating() { return false; }
    virtual void ResetRatingTime() {}
    virtual bool CanShowInter() { return false; }
    virtual bool CanShowAdBreak() { return false; }
    /// Seconds of play since the last full-screen ad.
    virtual double DurationFromAdBreak() { return 0; }
    /// The game screen is the current screen (no popup over it).
    virtual bool IsInGame() { return true; }
    /// The continue popup can offer a continue.
    virtual bool CanShowContinue() { return false; }
};

/// Told when the board asked for a popup the game does not have. The window's stand-ins use
/// it to carry on as a declining player would; elsewhere nothing happens.
class IPopupFallback {
  public:
    virtual ~IPopupFallback() = default;
    virtual void OnPopupMissing(const std::string& name) { (void)name; }
};
