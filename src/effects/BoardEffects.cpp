#include "effects/BoardEffects.h"

#include "effects/MergeEffect.h"
#include "framework/GPoolManager.h"

void BoardEffects::PlayMergeStreak(engine::Node* parent, engine::Vec3 from, Block* target,
                                   int count) {
    auto* fx = GPoolManager::Spawn<MergeEffect>(MergeEffect::Template());
    if (!fx) return;
    fx->setLocalScale(1);
    fx->setPosition(from);
    fx->Init(target, count);
    fx->setParent(parent, true);
}
