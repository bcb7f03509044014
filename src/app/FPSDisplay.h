#pragma once
// Developer overlay: smoothed frame time, the diamond spawn counter and the time scale.
#include "engine/ui/Widgets.h"

class FPSDisplay : public engine::Label {
  public:
    FPSDisplay();
    float deltaTime = 0;  ///< smoothed unscaled frame time
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }
    /// Show or hide the overlay of the current world (made on first use).
    static void Toggle();
};
