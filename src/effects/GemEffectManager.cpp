#include "effects/GemEffectManager.h"

#include <cmath>

#include "core/Hook.h"
#include "data/GameData.h"
#include "engine/Camera.h"
#include "engine/Math.h"
#include "engine/NodeTweens.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "framework/GPoolManager.h"
#include "platform/Haptics.h"

using namespace engine;

namespace {
using engine::kPi;
const Color kDiamond = Color::hex(0x62dcff);

// Searches only the direct children of the world's root, which is where Create puts the manager.
// Returns null without a world or before Create has run.
GemEffectManager* manager() {
    World* w = World::current();
    if (!w) return nullptr;
    for (auto& c : w->root().children())
        if (auto* m = dynamic_cast<GemEffectManager*>(c.get())) return m;
    return nullptr;
}

void haptic() {
    // The setting is read at each landing, so a change also applies to flights already under way.
    if (GameData::GetIsVibrate()) platform::Haptics::lightImpact();
}

/// The bounce of the counter's icon as a diamond lands in it.
void bounce(UINode* target) {
    if (!target) return;
    // Burst landings come 0.05 s apart but a bounce takes 0.2 s, so the running one is ended
    // before the icon is set to 1.2 again.
    killTweens(*target, true);
    target->setLocalScale(1.2f);
    DOScale(*target, 1.f, 0.2f).SetDelay(0.01f).SetUpdate(true);
}

/// A small burst of four-pointed stars flying out and fading, in canvas space.
class DiamondSparkle : public UINode {
  public:
    DiamondSparkle() : UINode("DiamondSparkle") { sizeDelta = {10, 10}; }
    // Must follow each spawn: a pooled sparkle still has the age and the stars of its last use,
    // and would despawn on its next update.
    void Play() {
        age_ = 0;
        auto& rng = World::require().rng;
        for (int i = 0; i < kCount; ++i) {
            // Each star has its own 45 degree sector and strays at most 0.6 of it, so no two fly
            // the same way: i = 2 with a stray of 0.5 heads for 112.5 degrees.
            const float a = 2 * kPi * (i + rng.range(0.f, 0.6f)) / kCount;
            const float speed = rng.range(160.f, 320.f);
            parts_[i] = {{std::cos(a) * speed, std::sin(a) * speed},
                         rng.range(14.f, 26.f),
                         rng.range(0.f, 90.f)};
        }
    }
    bool wantsUpdate() const override { return true; }
    void onUpdate() override {
        age_ += world()->time.unscaledDeltaTime;
        if (age_ >= kLife) GPoolManager::Despawn(this);
    }
    void drawUI(DrawList& out, const Affine& m, float alpha) const override {
        static const auto star = shapes::star(4, 0.5f, 0.14f);
        const float k = age_ / kLife;
        // Fast at first, then slowing. Halfway through its life (k = 0.5) a star of speed 200 has
        // covered 75 of its 100 pixels, at 0.7 of its size and half its opacity.
        const float ease = 1 - (1 - k) * (1 - k);
        for (const Part& p : parts_) {
            DrawCommand d;
            d.mesh = star;
            const float s = p.size * (1 - k * 0.6f);
            d.transform = m * Affine::translate(p.v.x * ease * kLife, p.v.y * ease * kLife) *
                          Affine::rotate(p.spin + 180 * k) * Affine::scale(s, s);
            d.tint = Color(1, 1, 1, alpha * (1 - k));
            out.commands.push_back(d);
            // The same star again at 0.6 of the size in the diamond's colour, which leaves the
            // white one showing as a rim.
            d.transform = d.transform * Affine::scale(0.6f, 0.6f);
            d.tint = kDiamond.withAlpha(alpha * (1 - k));
            out.commands.push_back(d);
        }
    }

  private:
    static constexpr int kCount = 8;
    static constexpr float kLife = 0.5f;
    struct Part {
        Vec2 v;
        float size, spin;
    };
    Part parts_[kCount];
    float age_ = 0;
};
}  // namespace

// ---------------------------------------------------------------- GemEffect

GemEffect::GemEffect(bool single) : Icon("Gem", icons::Diamond, kDiamond), isSingle(single) {
    sizeDelta = {84, 84};
}

// The chime's timer is keyed by the address of soundKey_ and not by the node, so it has to be
// stopped separately from the picture's own tweens.
GemEffect::~GemEffect() {
    if (World* w = world()) w->tweens.kill(&soundKey_);
}

void GemEffect::Init() {
    // The picture may still be in flight from an earlier burst. Its old tweens must go first, or
    // they would keep moving it and hide it on arrival.
    killTweens(*this);
    if (World* w = world()) w->tweens.kill(&soundKey_);
    flying_ = true;
    anchorMin = anchorMax = {0.5f, 0.5f};
    anchoredPosition = originPos;
    // A notch pushes the whole screen's content down; the burst keeps clear of it.
    if (const auto* c = dynamic_cast<const Canvas*>(parentUI() ? parentUI()->parentUI() : nullptr);
        c && c->safeTop + c->safeBottom > 0)
        anchoredPosition.y += 75;
    setLocalRotation(originRotation);
    setActive(true);
    setLocalScale(0.f);
    DOScale(*this, 1.3f, 0.3f).SetEase(Ease::OutBack).SetUpdate(true);
}

void GemEffect::Hover() {
    // Popped up and waiting for the claim: the picture floats rather than freezing in place.
    const Vec2 up = anchoredPosition + Vec2{0, 16};
    DOAnchorPos(*this, up, 0.9f)
        .SetDelay(0.3f)
        .SetEase(Ease::InOutSine)
        .SetLoops(-1, LoopType::Yoyo)
        .SetUpdate(true);
}

// Call after Init, which would kill these tweens. The flight waits 0.7 s, so the picture pops up
// for 0.3 s, rests for 0.4 s and lands at 1.0 s. The target's place is read now: a counter that
// moves later is not followed.
void GemEffect::DoAnim(UINode* target) {
    GemEffectManager* m = manager();
    if (!m || !target) return;
    flying_ = true;
    const Vec2 to = m->targetPoint(*target);
    DOScale(*this, 1.f, 0.3f).SetDelay(0.7f).SetUpdate(true);
    {
        // Shared by the two callbacks below: the angle is read when the turn begins, after the
        // delay, and then unwound to 0.
        auto from = std::make_shared<float>(0.f);
        Tween& t = tweensFor(*this).add(tweenKey(*this), 0.3f);
        t.onBegin = [this, from] { *from = localRotation(); };
        t.apply = [this, from](float e) { setLocalRotation(lerp(*from, 0.f, e)); };
        t.SetDelay(0.7f).SetUpdate(true);
    }
    DOAnchorPos(*this, to, 0.3f)
        .SetDelay(0.7f)
        .SetEase(Ease::OutSine)
        .SetUpdate(true)
        .OnComplete([this, target] { arrive(target); });
    // An empty tween used as a timer: the chime sounds at 0.9 s, just ahead of the landing at 1.0
    // s.
    world()->tweens.add(&soundKey_, 0.9f).SetUpdate(true).OnComplete([] {
        AudioSystem::playEffect("Diamond2");
    });
}

void GemEffect::arrive(UINode* target) {
    haptic();
    bounce(target);
    flying_ = false;
    // Burst pictures are only hidden, never despawned, since the next burst uses them again.
    setActive(false);
    if (GemEffectManager* m = manager()) m->Sparkle(target->canvasRect().center());
}

void GemEffect::InitAndDoAnim01(UINode* target, std::function<void()> arrived) {
    GemEffectManager* m = manager();
    setAsLastSibling();
    killTweens(*this);
    flying_ = true;
    setLocalScale(0.44f);
    DOScale(*this, 1.f, 0.3f).SetUpdate(true);
    // Without a manager or target the picture flies to where it already is, so the flight still
    // completes and `arrived` still runs.
    const Vec2 to = m && target ? m->targetPoint(*target) : anchoredPosition;
    DOAnchorPos(*this, to, 0.8f)
        .SetEase(Ease::InBack)
        .SetUpdate(true)
        .OnComplete([this, target, arrived = std::move(arrived)] {
            haptic();
            bounce(target);
            flying_ = false;
            if (GemEffectManager* mm = manager(); mm && target)
                mm->Sparkle(target->canvasRect().center());
            AudioSystem::playEffect("Diamond2");
            // Copied out first, so that the call after Despawn does not depend on this closure or
            // the picture being left as they were.
            auto done = arrived;
            GPoolManager::Despawn(this);
            if (done) done();
        });
}

// ---------------------------------------------------------------- GemEffectManager

const Prefab* GemEffectManager::gemTemplate() {
    static const Prefab p{"GemSingle", [] { return std::make_unique<GemEffect>(true); }};
    return &p;
}

// The static prefab gives the same address on each call, so all spawns share one template.
const Prefab* GemEffectManager::diamondParticleTemplate() {
    static const Prefab p{"DiamondSparkle", [] { return std::make_unique<DiamondSparkle>(); }};
    return &p;
}

GemEffectManager& GemEffectManager::Create(World& world) {
    if (GemEffectManager* m = manager()) return *m;
    return *world.root().add<GemEffectManager>();
}

GemEffectManager::GemEffectManager() : Canvas("GemEffects") {
    sortingOrder = SORTING_ORDER;
    blocksRaycasts = false;
    gemParent = add<UINode>("Gems");
    gemParent->stretch();
    // The burst: a loose cluster around the middle of the screen, each picture tilted.
    for (int i = 0; i < BURST_SIZE; ++i) {
        auto* g = gemParent->add<GemEffect>(false);
        const float a = i * 2.39996f;  // the golden angle spreads them evenly
        // The square root spreads the pictures evenly over the area instead of crowding the
        // middle: the radius runs from about 112 for the first to about 296 for the last.
        const float r = 70 + 230 * std::sqrt((i + 0.5f) / BURST_SIZE);
        g->originPos = {r * std::cos(a), 40 + r * std::sin(a) * 0.85f};
        // Tilts lie from -30 up to, but not including, 30 degrees: i = 2 gives 74, then 14 after
        // the remainder, then -16.
        g->originRotation = std::fmod(i * 37.f, 60.f) - 30;
        g->setActive(false);
        gems.push_back(g);
    }
}

GemEffectManager::~GemEffectManager() {
    // The hook holds this object without owning it, so it has to be withdrawn before the manager
    // is gone.
    core::withdraw<IGemEffects>(this);
}

void GemEffectManager::onCreated() {
    core::provideUnowned<IGemEffects>(this);
}

// The result fits the anchoredPosition of a child anchored at the centre of gemParent, which is
// why users of it set both anchors to 0.5.
Vec2 GemEffectManager::toLayer(Vec2 p) const {
    return gemParent->worldMatrix().inverse().apply(p);
}

Vec2 GemEffectManager::targetPoint(const UINode& target) const {
    return toLayer(target.canvasRect().center());
}

int GemEffectManager::BurstCount(bool isLessThanNormal) {
    return std::max(0, static_cast<int>(gems.size()) - (isLessThanNormal ? 5 : 0));
}

void GemEffectManager::DoAnimGem(UINode* target, bool isLessThanNormal) {
    StartCoroutine(C_Burst(target, BurstCount(isLessThanNormal), true));
}

// The pictures pop up and stay. Init marks them as flying, so FlightsInProgress goes on counting
// them although nothing sends them off here.
void GemEffectManager::DoAnimGemStepOne(UINode* target, bool isLessThanNormal) {
    StartCoroutine(C_Burst(target, BurstCount(isLessThanNormal), false));
}

Task GemEffectManager::C_Burst(UINode* target, int count, bool send) {
    for (int i = 0; i < count; ++i) {
        gems[i]->Init();
        if (send)
            gems[i]->DoAnim(target);
        else
            gems[i]->Hover();
        co_await WaitRealtime{0.05f};
    }
}

void GemEffectManager::DoAnimSingleGem(Vec3 worldPosition, UINode* target,
                                       std::function<void()> arrived) {
    auto* g = GPoolManager::Spawn<GemEffect>(gemTemplate());
    if (!g) {
        // With no picture to fly, the arrival is reported at once, so a caller waiting for it is
        // not left hanging.
        if (arrived) arrived();
        return;
    }
    g->setParent(gemParent, false);
    // A pooled picture keeps the state of its last flight, so its anchors and rotation are set
    // anew before the position, which depends on the anchors.
    g->anchorMin = g->anchorMax = {0.5f, 0.5f};
    g->setLocalRotation(0);
    g->anchoredPosition = toLayer(world()->camera.worldToCanvas(worldPosition.xy()));
    g->InitAndDoAnim01(target, std::move(arrived));
}

int GemEffectManager::FlightsInProgress() {
    int n = 0;
    // Burst pictures also have to be active to count; pooled ones are found through their
    // template.
    for (GemEffect* g : gems) n += g->activeSelf() && g->flying();
    for (Node* s : GPoolManager::SpawnedOf(gemTemplate()))
        if (auto* g = dynamic_cast<GemEffect*>(s); g && g->flying()) ++n;
    return n;
}

void GemEffectManager::Sparkle(Vec2 canvasPoint) {
    auto* s = GPoolManager::Spawn<DiamondSparkle>(diamondParticleTemplate());
    if (!s) return;
    s->setParent(gemParent, false);
    s->anchorMin = s->anchorMax = {0.5f, 0.5f};
    s->anchoredPosition = toLayer(canvasPoint);
    s->Play();
}
