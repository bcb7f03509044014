#pragma once
// The board's decoration, provided to the board through its effects hook.
#include "core/IBoardEffects.h"

class BoardEffects : public IBoardEffects {
  public:
    void PlayMergeStreak(engine::Node* parent, engine::Vec3 from, Block* target,
                         int count) override;
};
