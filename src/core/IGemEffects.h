#pragma once
// Diamond flights to the counter (`GemEffectManager` provides it). Without it nothing flies and
// every arrival is reported at once, so counters never wait for pictures that do not exist.
#include <functional>

#include "engine/Math.h"

namespace engine {
class UINode;
}

class IGemEffects {
  public:
    virtual ~IGemEffects() = default;
    /// The reward burst towards `target`; five pictures fewer when `isLessThanNormal`.
    virtual void DoAnimGem(engine::UINode* target, bool isLessThanNormal) {
        (void)target, (void)isLessThanNormal;
    }
    /// Only the pop-up half of the burst; a later DoAnimGem sends the pictures.
    virtual void DoAnimGemStepOne(engine::UINode* target, bool isLessThanNormal) {
        (void)target, (void)isLessThanNormal;
    }
    /// One picture from a world position to `target`; `arrived` runs when it gets there.
    virtual void DoAnimSingleGem(engine::Vec3 worldPosition, engine::UINode* target,
                                 std::function<void()> arrived) {
        (void)worldPosition, (void)target;
        if (arrived) arrived();
    }
    /// How many pictures a burst has (five fewer for a reduced one).
    virtual int BurstCount(bool isLessThanNormal) {
        (void)isLessThanNormal;
        return 0;
    }
    /// Diamond pictures flying now.
    virtual int FlightsInProgress() { return 0; }
    /// A sparkle burst at a canvas point.
    virtual void Sparkle(engine::Vec2 canvasPoint) { (void)canvasPoint; }
};
