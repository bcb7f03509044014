#pragma once
// The streak that runs from an absorbed block into the block that absorbs it, taking on the
// new number's colour on the way.
#include "engine/Prefab.h"
#include "engine/Sprite.h"

class Block;

class MergeEffect : public engine::Node {
  public:
    MergeEffect();
    std::vector<engine::SpriteRenderer*> renders;
    void Init(Block* target, int offset);
    void OnFinishAnim();
    void onEnable() override;
    static const engine::Prefab* Template();
};
