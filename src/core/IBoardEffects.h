#pragma once
// Decoration the board asks for (effects/ provides it). Without it the board plays plainly.
#include "engine/Math.h"

class Block;
namespace engine {
class Node;
}

class IBoardEffects {
  public:
    virtual ~IBoardEffects() = default;
    /// The streak from an absorbed block at `from` (world position) into `target`, which
    /// absorbed `count` blocks; it runs under `parent`.
    virtual void PlayMergeStreak(engine::Node* parent, engine::Vec3 from, Block* target,
                                 int count) {
        (void)parent, (void)from, (void)target, (void)count;
    }
};
