#pragma once
// The board's decoration, provided to the board through its effects hook.
#include "core/IBoardEffects.h"
#include "engine/Effects.h"
#include "engine/Prefab.h"

class BoardEffects : public IBoardEffects {
  public:
    void PlayMergeStreak(engine::Node* parent, engine::Vec3 from, Block* target,
                         int count) override;
    void ShowChain(engine::Node* parent, engine::Vec3 at, int depth, double number) override;
    void PlayHammerBurst(engine::Vec3 at, double num) override;
    void FlashBlock(Block* block, int order) override;
};

/// The hammer's burst: chips in the smashed block's colour; back to the pool once the last
/// chip has fallen.
class HammerEffecColortHelper : public engine::ParticleEmitter {
  public:
    HammerEffecColortHelper();
    void InitAndPlay(engine::Vec3 at, double num);
    void onUpdate() override;
    static const engine::Prefab* Template();

  private:
    bool playing_ = false;
};

/// Three bright strips that sweep down over a block, 0.2 s apart, while the block's own
/// flash background lights and fades: 0.7 s from start to end.
class FlashEffect : public engine::Node {
  public:
    FlashEffect();
    engine::SpriteRenderer* flash01;
    engine::SpriteRenderer* flash02;
    engine::SpriteRenderer* flash03;
    void DoAnimFlash(int magicIndex);
    static const engine::Prefab* Template();
};
