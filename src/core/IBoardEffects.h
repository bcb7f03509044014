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
    /// The callout of chain link `depth` (2 for the first merge a merge led to) over the block
    /// at `at` (world position) that now holds `number`; it runs under `parent`.
    virtual void ShowChain(engine::Node* parent, engine::Vec3 at, int depth, double number) {
        (void)parent, (void)at, (void)depth, (void)number;
    }
    /// The hammer's burst at a world position, in the colour of the smashed number.
    virtual void PlayHammerBurst(engine::Vec3 at, double num) { (void)at, (void)num; }
    /// The flash strips sweeping over a block after a swap or a doubling, drawn at `order`.
    virtual void FlashBlock(Block* block, int order) { (void)block, (void)order; }
};
