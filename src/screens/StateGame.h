#pragma once
// The game screen: the base screen that lies over the board for the whole run. For now it
// carries only the board's touch surface.
#include "screens/GameState.h"

class StateGame : public GameState {
  public:
    StateGame();

    /// The full-screen surface through which the player aims and shoots. The board binds its
    /// onPointerDown, onDrag and onPointerUp hooks and reads the point from the world's input.
    engine::UINode* touchSurface() const { return panelTouch_; }
    /// Switch touch on or off (the surface's hit-testing).
    void ActiveTouch();
    void DisableTouch();
    bool IsTouchActive() const;

    /// Shows the screen at once (no panel animation) and lets the game clock run again.
    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    /// Clear the screen's prompts before another game is loaded.
    void Reset();
    void OnKeyBack() override {}
    void UpdateTheme() override {}

  private:
    engine::UINode* panelTouch_;
};
