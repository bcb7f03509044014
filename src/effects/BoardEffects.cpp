#include "effects/BoardEffects.h"

#include "effects/ChainText.h"
#include "effects/MergeEffect.h"
#include "engine/Sprite.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/render/Mesh.h"
#include "framework/GPoolManager.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/Block.h"
#include "skins/BoardTheme.h"

using namespace engine;

void BoardEffects::PlayMergeStreak(engine::Node* parent, engine::Vec3 from, Block* target,
                                   int count) {
    auto* fx = GPoolManager::Spawn<MergeEffect>(MergeEffect::Template());
    if (!fx) return;
    fx->setLocalScale(1);
    fx->setPosition(from);
    fx->Init(target, count);
    fx->setParent(parent, true);
}

void BoardEffects::ShowChain(Node* parent, Vec3 at, int depth, double number) {
    if (depth < 2 || !parent) return;
    // One callout at a time: the deeper link takes over from the one before.
    for (const auto& child : parent->children())
        if (auto* old = dynamic_cast<ChainText*>(child.get());
            old && old->activeSelf() && !old->leaving())
            old->Hurry();
    auto* fx = GPoolManager::Spawn<ChainText>(ChainText::Template());
    if (!fx) return;
    fx->setParent(parent, false);
    fx->Play(at, depth, number);
}

void BoardEffects::PlayHammerBurst(Vec3 at, double num) {
    if (auto* fx =
            GPoolManager::Spawn<HammerEffecColortHelper>(HammerEffecColortHelper::Template()))
        fx->InitAndPlay(at, num);
}

void BoardEffects::FlashBlock(Block* block, int order) {
    if (!block) return;
    auto* fx = GPoolManager::Spawn<FlashEffect>(FlashEffect::Template());
    if (!fx) return;
    // Hanging the flash on the block's visual makes it move with the block. The local position and
    // scale are reset after that, since they are relative to the new parent.
    fx->setParent(block->visual, false);
    fx->setLocalPosition({0, 0, 0});
    fx->setLocalScale(1);
    fx->DoAnimFlash(order);
}

// ---------------------------------------------------------------- hammer burst

HammerEffecColortHelper::HammerEffecColortHelper() : ParticleEmitter("HammerBurst") {
    // Set once per node and kept through reuse; InitAndPlay changes just the colours and the
    // position.
    shape = shapes::rect(1, 1);
    lifetime = 0.7f;
    speedMin = 3;
    speedMax = 8;
    sizeMin = 0.08f;
    sizeMax = 0.2f;
    gravity = -14;
    sortingOrder = 25;
}

const Prefab* HammerEffecColortHelper::Template() {
    // One template for the whole run, so the returned pointer stays valid and is the same for
    // every spawn.
    static const Prefab p{"HammerBurst",
                          [] { return std::make_unique<HammerEffecColortHelper>(); }};
    return &p;
}

void HammerEffecColortHelper::InitAndPlay(Vec3 at, double num) {
    // Zero and negative numbers, -1 among them, have no power of two and take the infinity colour.
    // For the others, exponent 1 maps to colour index 0.
    const Color c = num == -1 || num <= 0
                        ? board_theme::infColor()
                        : board_theme::blockColor(AFramework::ExactExponent(num) - 1);
    palette = {c, c.withAlpha(0.8f), Color::white()};
    setPosition(at);
    Emit(28);
    playing_ = true;
}

void HammerEffecColortHelper::onUpdate() {
    ParticleEmitter::onUpdate();
    // The flag is cleared before the node goes back, so each burst is returned once, and an
    // emitter that has not been started does not return itself.
    if (playing_ && !IsAlive()) {
        playing_ = false;
        GPoolManager::Despawn(this);
    }
}

// ---------------------------------------------------------------- flash

namespace {
constexpr float kStripTop = 0.75f, kStripBottom = -0.75f;
}

FlashEffect::FlashEffect() : Node("FlashEffect") {
    for (SpriteRenderer** s : {&flash01, &flash02, &flash03}) {
        // A slanted bright band, narrow enough to stay inside the block as it passes.
        *s = add<SpriteRenderer>("Strip", shapes::rect(0.96f, 0.09f));
        (*s)->color = Color(1, 1, 1, 0.85f);
        (*s)->setLocalRotation(-12);
    }
}

const Prefab* FlashEffect::Template() {
    static const Prefab p{"FlashEffect", [] { return std::make_unique<FlashEffect>(); }};
    return &p;
}

void FlashEffect::DoAnimFlash(int magicIndex) {
    auto& tweens = world()->tweens;
    // A reused node may still have tweens or delayed calls from its last flash. Without these
    // kills an old call could return the node to the pool in the middle of the new flash.
    for (SpriteRenderer* s : {flash01, flash02, flash03}) tweens.kill(s);
    tweens.kill(this);
    for (SpriteRenderer* s : {flash01, flash02, flash03}) {
        s->sortingOrder = magicIndex;
        s->setLocalPosition({0, kStripTop, 0});
        // Strips wait unseen at the top until their own sweep starts.
        s->color.a = 0;
    }
    // Shows one strip, moves it down across the block in 0.3 seconds and hides it again. The
    // delayed calls below hold copies of this lambda because they run after the method has
    // returned.
    auto sweep = [](SpriteRenderer* s) {
        s->color.a = 0.85f;
        tw::LocalMove(s, {0, kStripBottom, 0}, 0.3f)
            .SetEase(Ease::OutSine)
            .SetUpdate(true)
            .OnComplete([s] { s->color.a = 0; });
    };
    sweep(flash01);
    // Sweeps start at 0, 0.2 and 0.4 seconds, so each overlaps the next by 0.1. The last ends at
    // 0.7, which is when the node goes back to the pool; a longer sweep or later start needs a
    // later return.
    tw::DelayedCall(this, 0.2f, [this, sweep] { sweep(flash02); }).SetUpdate(true);
    tw::DelayedCall(this, 0.4f, [this, sweep] { sweep(flash03); }).SetUpdate(true);
    tw::DelayedCall(this, 0.7f, [this] { GPoolManager::Despawn(this); }).SetUpdate(true);
}
