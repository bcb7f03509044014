#pragma once
// Play by keyboard or game controller. Every key goes where a tap would: aiming and shooting
// are presses of the board's touch surface at a column, a focused button is pressed as a tap
// presses it, and the back key is the game bar's pause button (the top popup's close over a
// popup, the pause screen over the board). Scripts and tests therefore see what taps do.
#include <vector>

#include "engine/Node.h"

namespace engine {
class FocusRing;
class UINode;
}  // namespace engine

class KeyboardControl : public engine::Node {
  public:
    /// Builds the focus ring's canvas above the screens.
    KeyboardControl();
    ~KeyboardControl() override;
    /// The control of the current world, or null.
    static KeyboardControl* instance();

    /// The column that aiming by keys starts from and moves.
    int column() const { return column_; }
    /// The button the focus ring is on, or null.
    engine::UINode* focused() const;

    void onCreated() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

  private:
    void handle(int key);
    void aimAt(int column);
    void shoot();
    void cancelAim();
    void back();
    void moveFocus(int step);
    void confirmFocus();
    /// The elements the focus steps through now: the top popup's buttons.
    std::vector<engine::UINode*> focusable() const;

    int column_ = 2;
    bool aiming_ = false;
    bool releaseNext_ = false;
    engine::UINode* focused_ = nullptr;
    const engine::Node* focusScope_ = nullptr;
    engine::FocusRing* ring_ = nullptr;
};
