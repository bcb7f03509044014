#pragma once
// Twinkling lights on a screen's buttons (effects/ provides them). Without it the buttons
// stay plain.
namespace engine {
class UINode;
}

class IButtonLights {
  public:
    virtual ~IButtonLights() = default;
    /// Put `count` twinkling lights on `holder`, spread over its rectangle; they twinkle while
    /// the holder is active.
    virtual void AddLights(engine::UINode& holder, int count) { (void)holder, (void)count; }
};
