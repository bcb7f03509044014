#pragma once
// The game bar along the top, as the board and the screen manager drive it
// (`GameBarController` provides it). Without a bar these do nothing.
#include <string>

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

    // Rewards and costs reach the wallet and the booster stock only through the bar, which
    // stores them and shows them arriving.
    /// Pay `volume` diamonds with the full animation.
    virtual void IncreaseDiamond(int volume, bool isLessThanNormal, bool playSound) {
        (void)volume, (void)isLessThanNormal, (void)playSound;
    }
    /// Charge `volume` diamonds (callers check the balance first).
    virtual void DecreaseDiamond(int volume) { (void)volume; }
    virtual void IncreaseHammer(int amount, bool withOffset) { (void)amount, (void)withOffset; }
    virtual void IncreaseSpanner(int amount, bool withOffset) { (void)amount, (void)withOffset; }
    /// The first half of a diamond gain: the amount shows and the flight starts; nothing is
    /// paid yet.
    virtual void IncreaseDiamondStepOne(int volume, bool isLessThanNormal) {
        (void)volume, (void)isLessThanNormal;
    }
    virtual void HideDiamondShopPlusPanel() {}
    virtual void ShowDiamondShopPlusPanel() {}
    /// Hide the notice mark of the pause button.
    virtual void RefreshNoticePauseAtGame() {}
};
