#pragma once
// The pointing hand of the tutorial: it hovers under the one column the player may use,
// tapping at it, with a soft ring where the finger points.
#include "engine/Sprite.h"

class TutorialAnim : public engine::Node {
  public:
    TutorialAnim();
    /// The ring under the fingertip; it grows in when the hand shows.
    engine::SpriteRenderer* trailParent;
    engine::SpriteRenderer* hand;
    /// The hand's looping tap.
    bool handAnim = false;

    /// Ring at scale 0, hand transparent, no animation.
    void Init();
    /// Stand at (x, y) in the board holder and start tapping from the loop's beginning.
    void Show(float x, float y);
    /// Stop tapping; the ring shrinks away and the hand fades out.
    void Hide();
    void onUpdate() override;

    /// The hand's picture: a hand with its index finger up.
    static std::shared_ptr<const engine::Mesh> HandPicture();

  private:
    float phase_ = 0;
    engine::Vec3 home_;
};
