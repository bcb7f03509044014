#include "screens/BoosterOverlay.h"

#include <cmath>

#include "core/Hook.h"
#include "engine/NodeTweens.h"
#include "engine/Sprite.h"
#include "engine/World.h"
#include "engine/render/Mesh.h"
#include "engine/ui/IconFont.h"
#include "gameplay/GameManager.h"
#include "screens/BoosterButton.h"
#include "screens/Pictures.h"
#include "screens/PopupLook.h"
#include "skins/SkinManager.h"

using namespace engine;

namespace {
constexpr float kFade = 0.15f, kSlow = 0.3f;
/// Where a lifted button goes, from its own place: straight up, clear of the other booster,
/// and no bigger than keeps it clear of the screen's edge.
const Vec2 kLiftHammer{70, 250};
const Vec2 kLiftSpanner{-30, 250};
constexpr float kLiftScale = 1.5f;
}  // namespace

BoosterOverlay::BoosterOverlay(BoosterButton* hammer, BoosterButton* spanner, Canvas* screens,
                               Canvas* bar, std::vector<UINode*> held)
    : Canvas("BoosterCanvas"),
      hammer_(hammer),
      spanner_(spanner),
      screens_(screens),
      bar_(bar),
      held_(std::move(held)) {
    sortingOrder = SORTING_ORDER;
    root = add<UINode>("BoosterOverlay");
    root->stretch();
    // Touches pass through to the board's surface, except on the buttons.
    root->raycastTarget = false;
    light = root->add<Image>("Light");
    light->cornerRadius = 170;
    light->raycastTarget = false;
    lift = root->add<UINode>("Lift");
    lift->stretch();
    lift->raycastTarget = false;
    txtName = popup_look::AddLabel(*root, "Name", "", 88);
    txtName->place({0.5f, 0.5f}, {0, -120}, {900, 110});
    txtInstruction = popup_look::AddLabel(*root, "Instruction", "", 52);
    txtInstruction->place({0.5f, 0.5f}, {0, -215}, {960, 80});
    closeButton = popup_look::AddButton(*root, "Close", PopupButton::Style::Round, "", icons::Close,
                                        {130, 130});
    // Where the game bar's close stands over every popup, clear of the board and the bank.
    closeButton->place({0, 1}, {90, -86}, {110, 110});
    closeButton->addListener([] {
        if (GameManager* gm = GameManager::TryInstance()) gm->CancelBooster();
    });
    for (Image** tool : {&rectHammer, &rectSpanner}) {
        const bool h = tool == &rectHammer;
        *tool = root->add<Image>(h ? "Hammer" : "Spanner");
        (*tool)->mesh = h ? pictures::Hammer() : pictures::Spanner();
        (*tool)->sizeDelta = {170, 170};
        (*tool)->raycastTarget = false;
        (*tool)->setActive(false);
    }
    // The canvas stays active (it joins the world and provides the hook); its root shows.
    root->setActive(false);
}

BoosterOverlay::~BoosterOverlay() {
    // Without this the hook would keep pointing at a destroyed overlay, as it was provided without
    // ownership.
    core::withdraw<IBoosterOverlay>(this);
}

void BoosterOverlay::onCreated() {
    // Done here and not in the constructor, because the veil below needs the world the canvas has
    // joined.
    core::provideUnowned<IBoosterOverlay>(this);
    // The veil is a world picture, so the board's blocks (drawn above order 0) stay lit while
    // the waiting block (sent to -20) and the sunk canvases go dark.
    World& w = *world();
    veil = w.root().add<SpriteRenderer>("BoosterVeil", shapes::rect(40, 40));
    veil->sortingOrder = 0;
    veil->color = Color(0, 0, 0, 0);
    veil->setActive(false);
}

void BoosterOverlay::applyTheme() {
    const PopupPalette p = PopupPalette::Current();
    // The name stands on the dark veil, not on a card: the skin's own star colour reads there.
    const SkinProperty& s = SkinManager::instance().CurrentSkinProperty();
    const Color behind = popup_look::Over(Color(0, 0, 0, 0.78f), s.bgColor);
    const Color accent = popup_look::Readable(s.rActiveStar, behind, popup_look::TEXT_CONTRAST);
    txtName->color = accent.withAlpha(txtName->color.a);
    txtInstruction->color = Color::white().withAlpha(txtInstruction->color.a);
    light->color = accent.withAlpha(0.28f);
    closeButton->ApplyTheme(p);
    // On the veil, like the instruction.
    closeButton->color = Color(1, 1, 1, 0.16f);
    closeButton->label->color = Color::white();
}

void BoosterOverlay::open(bool hammer) {
    if (open_) close(lifted_ == hammer_);
    open_ = true;
    root->setActive(true);
    applyTheme();
    veil->setActive(true);
    killTweens(*veil);
    DOFade(*veil, 0.78f, kFade).SetUpdate(true);
    screensOrder_ = screens_ ? screens_->sortingOrder : 0;
    barOrder_ = bar_ ? bar_->sortingOrder : 0;
    if (screens_) screens_->sortingOrder = SUNK_ORDER;
    if (bar_) bar_->sortingOrder = SUNK_ORDER;
    if (bar_) bar_->interactable = false;
    for (UINode* n : held_) n->interactable = false;

    for (UINode* n : {static_cast<UINode*>(closeButton), static_cast<UINode*>(txtName),
                      static_cast<UINode*>(txtInstruction), static_cast<UINode*>(light)}) {
        killTweens(*n);
        n->groupAlpha = 0;
        DOGroupFade(*n, 1, n == closeButton ? kFade : kSlow).SetUpdate(true);
    }
    txtName->text = hammer ? boosterHammerDisplayName : boosterSwapDisplayName;
    txtInstruction->text = hammer ? hammerInstruction : swapInstruction;

    // The chosen button rises above the veil, twice its size.
    lifted_ = hammer ? hammer_ : spanner_;
    if (lifted_) {
        home_ = static_cast<UINode*>(lifted_->parent());
        const Vec2 at = lifted_->anchoredPosition;
        lifted_->setParent(lift, false);
        killTweens(*lifted_);
        const Vec2 to = at + (hammer ? kLiftHammer : kLiftSpanner);
        DOScale(*lifted_, kLiftScale, kSlow).SetUpdate(true);
        DOAnchorPos(*lifted_, to, kSlow).SetUpdate(true);
        light->place({0.5f, 0.5f}, to, {260, 260});
        light->setLocalScale(0);
        DOScale(*light, 1, kSlow).SetUpdate(true);
        // The lifted button shows the tool; the flying one appears only when a block is chosen.
        Image* tool = hammer ? rectHammer : rectSpanner;
        killTweens(*tool);
        tool->anchoredPosition = to;
        tool->setActive(false);
    }
}

void BoosterOverlay::close(bool hammer) {
    if (!open_) return;
    open_ = false;
    killTweens(*veil);
    DOFade(*veil, 0, kFade).SetUpdate(true).OnComplete([this] { veil->setActive(false); });
    if (screens_) screens_->sortingOrder = screensOrder_;
    if (bar_) bar_->sortingOrder = barOrder_;
    if (bar_) bar_->interactable = true;
    for (UINode* n : held_) n->interactable = true;
    Image* tool = hammer ? rectHammer : rectSpanner;
    killTweens(*tool);
    tool->setActive(false);
    if (lifted_ && home_) {
        BoosterButton* b = lifted_;
        const Vec2 home = b->anchoredPosition - (lifted_ == hammer_ ? kLiftHammer : kLiftSpanner);
        b->setParent(home_, false);
        killTweens(*b);
        b->setLocalScale(kLiftScale);
        DOScale(*b, 1, kSlow).SetUpdate(true);
        DOAnchorPos(*b, home, kSlow).SetUpdate(true);
    }
    lifted_ = nullptr;
    home_ = nullptr;
    // The cover goes at once: the player sees the board again while the move resolves.
    root->setActive(false);
}

void BoosterOverlay::toolGoto(Vec3 worldPos, bool hammer, bool second) {
    Image* tool = hammer ? rectHammer : rectSpanner;
    if (!open_) return;
    killTweens(*light);
    DOGroupFade(*light, 0, kSlow).SetUpdate(true);
    if (!second) killTweens(*tool);
    // It leaves from the lifted button (the spanner's second trip from where the first ended).
    if (!second && lifted_) tool->anchoredPosition = lifted_->anchoredPosition;
    tool->setActive(true);
    tool->setLocalRotation(0);
    tool->color.a = 1;
    const Vec2 c = world()->camera.worldToCanvas({worldPos.x, worldPos.y});
    const Vec2 to{c.x - Camera::kRefWidth * 0.5f, c.y - Camera::kRefHeight * 0.5f};
    DOAnchorPos(*tool, to, 0.5f).SetEase(Ease::InBack).SetUpdate(true).OnComplete([tool, hammer] {
        // The strike: a quick swing once the tool is there.
        auto& swing = tweensFor(*tool).add(tweenKey(*tool), 0.3f);
        swing.apply = [tool, hammer](float e) {
            tool->setLocalRotation((hammer ? 40 : -90) * std::sin(e * 3.14159265f));
        };
        swing.SetDelay(0.2f).SetUpdate(true);
    });
}
