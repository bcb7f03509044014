#pragma once
// A full-screen element inset by the device's safe area (notches, rounded corners, system
// bars), so screen content stays visible and reachable. Put a screen's content under it.
#include "engine/ui/UINode.h"

namespace engine {

class SafeArea : public UINode {
  public:
    explicit SafeArea(std::string name = "SafeArea") : UINode(std::move(name)) { stretch(); }
    /// Follows the insets of the canvas it sits on (they can change, e.g. on rotation).
    void onUpdate() override { apply(); }
    void onEnable() override { apply(); }
    bool wantsUpdate() const override { return true; }
    void apply();
};

}  // namespace engine
