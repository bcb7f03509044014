#pragma once
// The red sign that blinks while a Time-mode board is close to the end line.
#include <vector>

#include "engine/Sprite.h"

class AlertSignController : public engine::Node {
  public:
    AlertSignController();
    engine::SpriteRenderer* alertSprite;
    bool isAlert = false;
    std::vector<const void*> sequences;  ///< targets of the running blink loops
    void UpdateState(bool alert);
    void DoAnimPrepareToEnd();
    void onStart() override;
    void onUpdate() override;

  private:
    void DoAnimFadeLoop();
    void StopAnimFadeLoop();
    engine::Task prepareToEnd();
    engine::Node* loopKey_;
    engine::SpriteRenderer* glow_;  ///< follows the sign's opacity
};
