#include "gameplay/Block.h"

#include <cmath>

#include "core/Constant.h"
#include "core/Hook.h"
#include "core/IBoardEffects.h"
#include "core/IGameEventLog.h"
#include "core/IPopupRequests.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "framework/AudioSystem.h"
#include "framework/ExtensionMethods.h"
#include "framework/GPoolManager.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/GameManager.h"
#include "skins/BlockArt.h"
#include "skins/BlockPatterns.h"
#include "skins/BoardTheme.h"
#include "skins/SkinArt.h"

using namespace engine;

namespace {
// Worn on the block's top edge, tipped a little, so it never touches the digits.
constexpr float kCrownScale = 0.11f;
const Vec3 kCrownPos{-0.12f, 0.5f, 0};
constexpr float kCrownTilt = 12;
const Color kCrownTint = Color::rgb8(221, 81, 61);

int colorIndexOf(double v) {
    return AFramework::ExactExponent(v) - 1;
}

/// Whether `self`, about to show `v`, wears the board's one crown. The infinite block outranks
/// every number; among equal blocks the one already crowned keeps it, else the first found.
bool wearsCrown(const Block* self, double v, const GameManager* gm) {
    if (!gm) return false;
    auto shown = [&](const Block* b) { return b == self ? v : b->num; };
    bool infinite = false;
    for (const auto& col : gm->blocks)
        for (const Block* b : col)
            if (b && !b->isCoin && shown(b) == -1) infinite = true;
    const double highest = gm->ShownHighest();
    auto qualifies = [&](const Block* b) {
        const double n = shown(b);
        return infinite ? n == -1 : highest >= 512 && n == highest;
    };
    const Block* first = nullptr;
    for (const auto& col : gm->blocks)
        for (const Block* b : col) {
            if (!b || b->isCoin || !qualifies(b)) continue;
            if (b->isHighestNum) return b == self;
            if (!first) first = b;
        }
    return first == self;
}
}  // namespace

Block::Block() : Node("Block") {
    visual = add<Group>("Visual");
    flashEffect = visual->add<SpriteRenderer>("Flash", block_art::shine());
    renderer = visual->add<SpriteRenderer>("Body", block_art::body());
    fntRenderer01 = visual->add<SpriteRenderer>("Overlay");
    picture = visual->add<SpriteRenderer>("Picture");
    pattern = visual->add<SpriteRenderer>("Pattern");
    infCircle = visual->add<SpriteRenderer>("InfCircle", block_art::infinityRing());
    crownIcon = visual->add<SpriteRenderer>("Crown", block_art::crown());
    crownIcon->setLocalPosition(kCrownPos);
    crownIcon->setLocalRotation(kCrownTilt);
    infIcon = visual->add<SpriteRenderer>("InfIcon", block_art::infinity());
    starHolder = visual->add<Group>("Stars");
    const Vec3 starPos[3] = {{-0.42f, 0.44f, 0}, {0.44f, 0.3f, 0}, {-0.3f, -0.44f, 0}};
    for (int i = 0; i < 3; ++i) {
        auto* s = starHolder->add<SpriteRenderer>("Star", block_art::sparkle());
        s->setLocalPosition(starPos[i]);
        s->setLocalScale(i == 0 ? 1.2f : 0.8f);
        stars.push_back(s);
    }
    numberText = visual->add<TextRenderer>("Number");
    numberText->setLocalPosition({0, -0.01f, 0});
    diamondParent = visual->add<Group>("DiamondParent");
    diamondStaEffect = diamondParent->add<SpriteRenderer>("DiamondSparkle", block_art::glow());
    diamondStaEffect->color = Color(0.6f, 0.95f, 1, 0.6f);
    diamond = diamondParent->add<SpriteRenderer>("Diamond", block_art::diamond());
    blockSelection = visual->add<SpriteRenderer>("Selection", block_art::selection());
    trail = add<Trail>("Trail");
    UpdateSortingOrder(1);
}

// Covers the nodes that this class tweens. A tween that outlived its use would go on changing the
// block after the pool hands it out again.
void Block::cancelAnimations() {
    auto& tw = world()->tweens;
    for (Node* n : std::initializer_list<Node*>{this, visual, renderer, numberText, crownIcon,
                                                infIcon, infCircle, flashEffect, diamondParent,
                                                diamond, diamondStaEffect, blockSelection})
        tw.kill(n);
}

void Block::onEnable() {
    blockSelection->setActive(false);
    blockSelection->color.a = 0;
    UpdateSortingOrder(1);
    setLocalScale(1);
    setLocalRotation(0);
    visual->setLocalPosition({0, 0, 0});
    trail->emitting = false;
    trail->Clear();
    trail->visible = false;
    world()->tweens.kill(numberText);
    numberText->setLocalScale(1);
    infIcon->setLocalScale(1);
    isHighestNum = false;
    canDrag = false;
    beingDragged = false;
    isCoin = false;
    flashEffect->setActive(false);
    diamondParent->setActive(false);
    diamondStaEffect->setLocalScale(0);
    isHasCoin = false;
    // The body stays hidden until the first SetNumber.
    renderer->visible = false;
    for (auto* n : std::initializer_list<WorldDrawable*>{numberText, fntRenderer01, picture,
                                                         pattern, infIcon, infCircle, crownIcon})
        n->visible = false;
    starHolder->setActive(false);
}

void Block::onDisable() {
    // The world may already be gone when the block is disabled, and the tweens are reached through
    // it.
    if (world()) cancelAnimations();
}

void Block::UpdateSortingOrder(int order) {
    flashEffect->sortingOrder = order - 1;
    renderer->sortingOrder = order;
    fntRenderer01->sortingOrder = order + 1;
    picture->sortingOrder = order + 1;
    pattern->sortingOrder = order + 2;
    infCircle->sortingOrder = order + 2;
    crownIcon->sortingOrder = order + 3;
    infIcon->sortingOrder = order + 3;
    for (auto* s : stars) s->sortingOrder = order + 4;
    numberText->sortingOrder = order + 5;
    diamond->sortingOrder = order + 6;
    diamondStaEffect->sortingOrder = order + 6;
    blockSelection->sortingOrder = order;
    trail->sortingOrder = order - 2;
}

void Block::PreSetNumber(double v, bool anim) {
    GameManager* gm = GameManager::TryInstance();
    const bool wasCrowned = isHighestNum;
    isHighestNum = wearsCrown(this, v, gm);
    const bool crownPops = anim || (isHighestNum && !wasCrowned);
    auto overlay = board_theme::overlayFor(v);
    fntRenderer01->mesh = overlay;
    fntRenderer01->visible = overlay != nullptr;
    fntRenderer01->color = Color(1, 1, 1, overlay ? 0.8f : 0.f);
    auto& tweens = world()->tweens;
    bool spriteSkin = board_theme::isSpriteSkin();
    if (v != -1) {
        numberText->visible = true;
        infIcon->visible = infCircle->visible = false;
        crownIcon->visible = isHighestNum;
        starHolder->setActive(isHighestNum);
        if (isHighestNum) crownIcon->color = kCrownTint;
        numberText->text = ExtensionMethods::ConvertToSmallText(v, 4);
        numberText->fontSize = numberText->text.size() < 4 ? Constant::BIG_FONT_SIZE : 4.25f;
        // On a pet picture the number is written small on the pet's tag.
        if (spriteSkin)
            numberText->fontSize =
                numberText->text.size() < 4 ? skinart::kTagFontSize : skinart::kTagFontSizeLong;
        numberText->setLocalPosition({0, spriteSkin ? skinart::kTagY : -0.01f, 0});
        int c = colorIndexOf(v);
        picture->mesh = spriteSkin ? board_theme::spriteFor(c) : nullptr;
        picture->visible = spriteSkin;
        tweens.kill(crownIcon);
        tweens.kill(renderer);
        Color target = board_theme::blockColor(c);
        target.a = renderer->color.a;
        if (isHighestNum && crownPops) {
            crownIcon->setLocalScale(0);
            tw::Scale(crownIcon, kCrownScale, 0.2f)
                .SetDelay(anim ? 0.4f : 0.f)
                .SetEase(Ease::OutBack);
        } else if (isHighestNum) {
            crownIcon->setLocalScale(kCrownScale);
        }
        if (anim)
            tw::ColorTo(renderer, target, 0.3f).SetUpdate(true);
        else
            renderer->color = target;
        // On a picture the motif takes the coat's own digit colour, light on dark coats.
        showPattern(c, board_theme::textColor(c));
        Color tc = spriteSkin ? skinart::kTagText : board_theme::textColor(c);
        tc.a = numberText->color.a;
        numberText->color = tc;
        return;
    }
    // The infinite block: a ring and the infinity sign, no digits.
    showPattern(-1, Color::white());
    starHolder->setActive(true);
    fntRenderer01->color.a = 0;
    picture->visible = false;
    numberText->text = ExtensionMethods::ConvertToSmallText(v, 4);
    numberText->fontSize = numberText->text.size() < 4 ? Constant::BIG_FONT_SIZE : 4.25f;
    infIcon->visible = infCircle->visible = true;
    crownIcon->visible = isHighestNum;
    crownIcon->color = kCrownTint;
    infIcon->color = board_theme::textColor(-1);
    infCircle->color = board_theme::textColor(-1);
    tweens.kill(crownIcon);
    tweens.kill(renderer);
    tweens.kill(infIcon);
    tweens.kill(infCircle);
    Color target = board_theme::infColor();
    if (anim) {
        // The sign shows from the first frame and pops; only its ring fades in.
        infIcon->color.a = 1;
        infIcon->setLocalScale(0.7f);
        tw::Scale(infIcon, 1, 0.18f).SetEase(Ease::OutBack);
        infCircle->color.a = 0;
        tw::Fade(infCircle, 1, 0.2f).SetDelay(0.1f);
        tw::ColorTo(renderer, target, 0.3f).SetUpdate(true);
    } else {
        renderer->color = target;
        infIcon->color.a = infCircle->color.a = 1;
        infIcon->setLocalScale(1);
    }
    if (isHighestNum && crownPops) {
        crownIcon->setLocalScale(0);
        tw::Scale(crownIcon, kCrownScale, 0.2f).SetDelay(anim ? 0.4f : 0.f).SetEase(Ease::OutBack);
    } else if (isHighestNum) {
        crownIcon->setLocalScale(kCrownScale);
    }
}

void Block::showPattern(int c, Color digits) {
    auto motif = c == -1 ? nullptr : board_theme::patternFor(c);
    pattern->mesh = motif;
    pattern->visible = motif != nullptr;
    if (!motif) return;
    pattern->color = block_patterns::tint(digits.withAlpha(1), board_theme::isSpriteSkin());
    // The magnitude overlay is a texture too; two at once would blur the motif.
    fntRenderer01->visible = false;
}

void Block::SetNumber(double v) {
    renderer->visible = true;
    PreSetNumber(v, false);
    // The infinite block still has a text, so its digits are hidden through opacity.
    numberText->color.a = v == -1 ? 0.f : 1.f;
    num = v;
}

// Unlike SetNumber, this neither reveals the body nor touches the opacity of the digits, so it
// suits a block that is already showing.
void Block::SetNumberWithOutAnimation(double v) {
    num = v;
    PreSetNumber(v, false);
}

void Block::DoAnimSetNumberWithoutActualySetNumber(double v) {
    PreSetNumber(v, true);
    world()->tweens.kill(numberText);
    // The new number shows from the merge's first frame and pops in; a merging block never
    // goes without digits.
    numberText->color.a = v == -1 ? 0.f : 1.f;
    if (v != -1) {
        numberText->setLocalScale(0.7f);
        tw::Scale(numberText, 1, 0.18f).SetEase(Ease::OutBack);
    }
}

void Block::RefreshUI() {
    if (num != -1) SetNumber(num);
}

void Block::CheckAndUpdateHighestBlock() {
    GameManager* gm = GameManager::TryInstance();
    if (!gm || isCoin) return;
    if (num == -1) {
        // Only the crown can change on the infinite block.
        if (wearsCrown(this, num, gm) == isHighestNum) return;
        isHighestNum = !isHighestNum;
        crownIcon->visible = isHighestNum;
        crownIcon->setLocalScale(kCrownScale);
        return;
    }
    if (num == gm->ShownHighest() || isHighestNum) SetNumber(num);
}

// Marks the block as a coin, for which drawnText gives no digits. A diamond riding on a numbered
// block is tracked by isHasCoin instead.
void Block::SetDiamond() {
    diamondParent->setActive(true);
    diamondStaEffect->setLocalScale(1);
    isCoin = true;
}

void Block::SetIsHasDiamond(bool has, bool anim) {
    if (has == isHasCoin) return;
    auto& tweens = world()->tweens;
    // A diamond given back while the old one is shrinking would be hidden by that tween's
    // completion, so it is cancelled first.
    tweens.kill(diamondParent);
    if (!has) {
        if (!anim) {
            isHasCoin = false;
            diamondParent->setActive(false);
            return;
        }
        // It swells, and a moment later shrinks away.
        Node* d = diamondParent;
        // The flag clears after 0.2 s, when the swelling ends, so FlyDiamond can still collect the
        // diamond until then. The shrink runs from 0.3 to 0.5 s.
        tw::Scale(d, 1.3f, 0.2f).SetUpdate(true).OnComplete([this] { isHasCoin = false; });
        tw::Scale(d, 0, 0.2f).SetDelay(0.3f).SetUpdate(true).OnComplete([d] {
            d->setActive(false);
        });
        return;
    }
    isHasCoin = true;
    diamondParent->setActive(true);
    diamondParent->setLocalPosition({0.34f, 0.34f, 0});
    if (anim) {
        diamondParent->setLocalScale(0);
        tw::Scale(diamondParent, 1, 0.3f).SetEase(Ease::OutBack);
    } else {
        diamondParent->setLocalScale(1);
    }
    diamondStaEffect->setLocalScale(1);
}

bool Block::FlyDiamond() {
    if (!isHasCoin) return false;
    world()->tweens.kill(diamondParent);
    // Cleared before the manager is told, so a further call made from there finds nothing to
    // collect.
    isHasCoin = false;
    diamondParent->setActive(false);
    if (GameManager* gm = GameManager::TryInstance()) gm->OnDiamondCollected(this);
    return true;
}

void Block::OnStartShoot() {
    canDrag = false;
    ResetBlockLocalPos();
    trail->emitting = true;
    trail->visible = true;
    trail->Clear();
    Color body = renderer->color;
    float dr = body.r - 1, dg = body.g - 1, db = body.b - 1, da = body.a - 1;
    // Compares squared distance over four channels, opacity included. One channel off by 1/255
    // gives about 0.000015, already too far to count as white. A white body lends the trail no
    // colour, so the digits' colour is used.
    bool white = dr * dr + dg * dg + db * db + da * da < 1e-10f;
    Color c = white ? numberText->color : body;
    trail->startColor = c.withAlpha(0.8f);
    trail->endColor = c.withAlpha(0);
    // Brings the block back down from the raised order EnableDrag may have given it.
    UpdateSortingOrder(1);
    core::hook<IGameEventLog>().LogGameEvent("tap");
}

void Block::OnFinishShoot() {
    trail->emitting = false;
    trail->Clear();
    trail->visible = false;
}

void Block::ResetBlockLocalPos() {
    world()->tweens.kill(visual);
    visual->setLocalPosition({0, 0, 0});
}

void Block::EnableDrag() {
    GameManager* gm = GameManager::TryInstance();
    // With a booster overlay open the block keeps its order, but it can still be dragged once the
    // checks in onUpdate pass.
    if (!gm || !gm->isBoosterOverlayOpen) UpdateSortingOrder(10);
    canDrag = true;
}

void Block::OnStartDrag() {
    // Only visual rises by one unit; the block's own position stays at the pointer.
    tw::LocalMove(visual, {0, 1, 0}, 0.15f);
    core::hook<IGameEventLog>().LogGameEvent("drag");
}

bool Block::IsOverSprite() const {
    World* w = world();
    Vec2 p = w->camera.canvasToWorld(w->input.canvasPosition);
    return renderer->worldBounds().contains(p);
}

void Block::twinkleStars() {
    // The stars round the crown pulse out of step with each other and turn slowly; they
    // stay fully opaque.
    const float t = static_cast<float>(world()->time.unscaledTime);
    for (size_t i = 0; i < stars.size(); ++i) {
        // k swings between 0 and 1, so a star's scale runs from 45% to 100% of its base: 0.54 to
        // 1.2 for the first. A full turn takes 8 s.
        const float k = 0.5f + 0.5f * std::sin(t * 3.2f + 2.1f * static_cast<float>(i));
        const float base = i == 0 ? 1.2f : 0.8f;
        stars[i]->setLocalScale(base * (0.45f + 0.55f * k));
        stars[i]->setLocalRotation(std::fmod(t * 45.f + 120.f * static_cast<float>(i), 360.f));
        stars[i]->color.a = 1;
    }
}

void Block::onUpdate() {
    // Stars and trail are handled before the drag checks, so they keep moving on blocks that
    // cannot be dragged.
    if (starHolder->activeSelf()) twinkleStars();
    if (!trail->idle()) trail->Tick();
    if (!canDrag) return;
    GameManager* gm = GameManager::TryInstance();
    if (!gm || gm->GameState() != State::Playing || gm->isDoingAnimShoot ||
        !core::hook<IPopupRequests>().IsInGame())
        return;
    World* w = world();
    if (!w->input.held) {
        beingDragged = false;
        return;
    }
    if (!beingDragged) {
        // A drag starts only in the frame of the press and over the body; sliding onto the block
        // with the pointer already down does not pick it up.
        if (!w->input.pressedThisFrame || !IsOverSprite()) return;
        beingDragged = true;
        OnStartDrag();
    }
    Vec2 p = w->camera.canvasToWorld(w->input.canvasPosition);
    setPosition({p.x, p.y, 0});
}

void Block::OnStartMerge(Block*, int count) {
    UpdateSortingOrder(2);
    int index = count + AFramework::ExactExponent(num) - 1;
    Color target = index < 309 ? board_theme::blockColor(index) : board_theme::infColor();
    // The motif turns with the colour, so the merged block reads as its new number at once.
    showPattern(index < 309 ? index : -1, board_theme::textColor(index));
    world()->tweens.kill(renderer);
    tw::ColorTo(renderer, target.withAlpha(renderer->color.a), 0.3f).SetUpdate(true);
}

void Block::DoAnimDestroy() {
    // The shrink is keyed to the block itself, which this call also clears, so it must start
    // afterwards. onEnable restores the scale on the next use.
    cancelAnimations();
    tw::Scale(this, 0, 0.4f).OnComplete([this] { GPoolManager::Despawn(this); });
}

void Block::AfterSwapAnim(int order) {
    core::hook<IBoardEffects>().FlashBlock(this, order);
    flashEffect->setActive(true);
    // Lifts the flash from behind the body to the caller's order, until UpdateSortingOrder next
    // runs.
    flashEffect->sortingOrder = order;
    flashEffect->color = Color(1, 1, 1, 0);
    world()->tweens.kill(flashEffect);
    auto* f = flashEffect;
    tw::Fade(f, 0.7f, 0.3f).SetUpdate(true).OnComplete([f] {
        tw::Fade(f, 0, 0.4f).SetUpdate(true).OnComplete([f] { f->setActive(false); });
    });
}

void Block::OnChooseToSwap() {
    AudioSystem::playEffect("Select");
    auto& tweens = world()->tweens;
    // Without this, the fade-out of an earlier AfterSwap could finish later and switch the frame
    // off again.
    tweens.kill(blockSelection);
    blockSelection->setActive(true);
    blockSelection->color.a = 0;
    tw::Fade(blockSelection, 1, 0.15f).SetUpdate(true);
    tw::Scale(this, 0.9f, 0.15f).SetUpdate(true);
}

void Block::OnUnChooseToSwap() {
    AfterSwap();
    tw::Scale(this, 1, 0.15f).SetUpdate(true);
}

void Block::AfterSwap() {
    world()->tweens.kill(blockSelection);
    auto* frame = blockSelection;
    tw::Fade(frame, 0, 0.15f).SetUpdate(true).OnComplete([frame] { frame->setActive(false); });
}

std::string Block::drawnText() const {
    // Fully faded digits count as not drawn. During an animated change the text is the previewed
    // number, which may differ from num.
    if (!numberText->visible || numberText->color.a <= 0.001f || num == -1 || isCoin) return "";
    return numberText->text;
}
