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
};
