/*
 * Plays the streak of a merge: Init turns it towards the target and starts the colour change, and
 * onEnable slides it for 0.32 s and then returns it to the pool. The slide always runs down the
 * local y axis, so the rotation alone decides its direction on the board.
 */
#include "effects/MergeEffect.h"

#include "engine/Tweens.h"
#include "framework/GPoolManager.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/Block.h"
#include "skins/BlockArt.h"
#include "skins/BoardTheme.h"

using namespace engine;

namespace {
constexpr float kAnimLength = 0.32f;
}

MergeEffect::MergeEffect() : Node("MergeEffect") {
    auto* s = add<SpriteRenderer>("Streak", block_art::streak());
    s->sortingOrder = 3;
    renders.push_back(s);
}

const Prefab* MergeEffect::Template() {
    static const Prefab p{"MergeEffect", [] { return std::make_unique<MergeEffect>(); }};
    return &p;
}

// The effect must already stand at the absorbed block, since the direction comes from comparing
// positions. A target to the right makes e.x - t.x negative and gives 90 degrees, which turns
// local down into right. The 0.1 margin ignores small offsets.
void MergeEffect::Init(Block* target, int offset) {
    Vec3 e = position(), t = target->position();
    if (e.x - t.x > 0.1f)
        setLocalRotation(-90);
    else if (e.x - t.x < -0.1f)
        setLocalRotation(90);
    else if (e.y - t.y > 0.1f)
        setLocalRotation(0);
    else if (e.y - t.y < -0.1f)
        setLocalRotation(180);
    auto& tweens = world()->tweens;
    if (target->num == -1) {
        for (auto* r : renders) r->color = board_theme::blockColor(-1);
        return;
    }
    // For num 8 the index is 2, and an offset of 1 blends from colour 2 to colour 3. A result
    // above 307 takes the colour of -1 instead.
    int i = AFramework::ExactExponent(target->num) - 1;
    if (i + offset > 307) {
        for (auto* r : renders) r->color = board_theme::blockColor(-1);
        return;
    }
    for (auto* r : renders) {
        tweens.kill(r);
        r->color = board_theme::blockColor(i);
        tw::ColorTo(r, board_theme::blockColor(i + offset), 0.3f);
    }
}

void MergeEffect::onEnable() {
    // The streak slides one cell into the target, stretching and fading, then goes home.
    for (auto* r : renders) {
        world()->tweens.kill(r);
        r->setLocalPosition({0, 0, 0});
        r->setLocalScale({1, 1});
        auto& mv = world()->tweens.add(this, kAnimLength);
        mv.SetEase(Ease::OutQuad);
        mv.apply = [r](float k) {
            r->setLocalPosition({0, -1.12f * k, 0});
            r->setLocalScale({1 - 0.4f * k, 1 + 0.6f * k});
            r->color.a = 1 - k * k;
        };
    }
    tw::DelayedCall(this, kAnimLength, [this] { OnFinishAnim(); });
}

void MergeEffect::OnFinishAnim() {
    GPoolManager::Despawn(this);
}
