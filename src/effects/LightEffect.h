#pragma once
// A twinkling light on a button: now and then it pops up somewhere near its place, grows to a
// random part of its size and shrinks away. Lights start out of step with each other.
#include "core/IButtonLights.h"
#include "engine/ui/Widgets.h"

class LightEffect : public engine::Image {
  public:
    explicit LightEffect(std::string name = "Light");

    float randomRange = 50;  ///< how far from its place a twinkle may appear (canvas pixels)
    float minSize = 0.5f;    ///< a twinkle's size, as a part of the light's own size
    float maxSize = 1.f;
    float duration = 0.7f;  ///< growing, and then shrinking
    float loopTime = 2.f;   ///< the pause between twinkles, before randomisation

    /// Twinkles so far (for the home screen's tests and previews).
    int twinkles() const { return twinkles_; }

    bool wantsUpdate() const override { return true; }
    void onUpdate() override;

  private:
    void begin();
    void twinkle();
    bool started_ = false;
    float counter_ = 0;
    engine::Vec2 initialPosition_{};
    engine::Vec2 initialSize_{};
    int twinkles_ = 0;
};

/// The screens' lights: small four-pointed stars; the screen colours them with its theme.
class ButtonLights : public IButtonLights {
  public:
    void AddLights(engine::UINode& holder, int count) override;
};
