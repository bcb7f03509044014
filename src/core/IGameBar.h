#pragma once
// The game bar along the top, as the board, the screen manager and every screen that pays or
// charges drive it (`GameBarController` provides it). Without a bar these do nothing: a reward
// paid through a missing bar is not paid, so every world that pays builds its bar first.
#include <string>

#include "engine/Math.h"

class IGameBar {
  public:
    virtual ~IGameBar() = default;
    /// The pause button counts as showing while it is interactable.
    virtual bool IsPauseButtonInteractable() { return true; }
    virtual void ShowPauseButton() {}
    virtual void HidePauseButton() {}
    /// The close picture over popups, the pause picture over the game.
    virtual void UpdatePauseSprite(bool isClose) { (void)isClose; }
    /// Fade the score part in or out over 0.2 s (unscaled).
    virtual void ShowScorePartCanvasGroup() {}
    virtual void HideScorePartCanvasGroup() {}
    virtual void UpdateTheme() {}
    /// The score and best texts, and the celebration of a new best.
    virtual void SetScoreText(const std::string& text) { (void)text; }
    virtual void SetBestText(const std::string& text) { (void)text; }
    virtual void OnBeatTheBest(bool isRestore) { (void)isRestore; }
    /// Crowns: back to a new game's look, the look on pausing above the best, the score
    /// crown away, and the best display only when a best exists.
    virtual void OnReplay() {}
    virtual void OnPause() {}
    virtual void HideCrownScore() {}
    virtual void CheckVisibleHighScore() {}

    // --- the wallet, with its animations ---
    /// Pay `volume` diamonds: the balance changes at once, the diamonds fly to the counter.
    virtual void IncreaseDiamond(int volume, bool isLessThanNormal, bool playSound) {
        (void)volume, (void)isLessThanNormal, (void)playSound;
    }
    /// Charge `volume` diamonds (callers check the balance first).
    virtual void DecreaseDiamond(int volume) { (void)volume; }
    /// Hand out free hammers or spanners; `withOffset` places their pictures apart.
    virtual void IncreaseHammer(int amount, bool withOffset) { (void)amount, (void)withOffset; }
    virtual void IncreaseSpanner(int amount, bool withOffset) { (void)amount, (void)withOffset; }
    /// The first half of a reward: the pop-up of the diamonds and the flash, no payment.
    virtual void IncreaseDiamondStepOne(int volume, bool isLessThanNormal) {
        (void)volume, (void)isLessThanNormal;
    }
    /// One diamond, already in the wallet, flies from a world position to the counter.
    virtual void FlyCollectedDiamond(engine::Vec3 worldPosition) { (void)worldPosition; }
    /// Write the balance into the counter at once.
    virtual void RefreshDiamondCounter() {}
    virtual void ShowDiamondShopPlusPanel() {}
    virtual void HideDiamondShopPlusPanel() {}
    /// The tutorial is over: the pause and shop buttons slide in.
    virtual void FinishTutorial() {}
    /// Hide the notice mark of the pause button.
    virtual void RefreshNoticePauseAtGame() {}
};
