/*
 * Builds and refreshes a piggy bank display laid over a button. Attach adds the node, the
 * constructor builds its parts with the ready and full groups off, and onCreated registers it with
 * StateManager, which the destructor undoes. UpdateProgress reads the IPiggyBank hook, sizes the
 * fill and picks one of three groups. The active flags of the groups double as the memory of the
 * last state and decide whether the C_Glow coroutine has to start anew.
 */
#include "screens/ButtonPiggyBank.h"

#include "core/Hook.h"
#include "core/IPiggyBank.h"
#include "engine/NodeTweens.h"
#include "engine/World.h"
#include "screens/PiggyBankPicture.h"
#include "screens/PopupLook.h"
#include "screens/StateManager.h"

using namespace engine;

namespace {
UINode* pill(UINode& parent, const char* name, const char* text) {
    auto* group = parent.add<UINode>(name);
    group->stretch();
    auto* body = group->add<Image>("Tag");
    body->place({0.5f, 0}, {0, 14}, {120, 40});
    body->cornerRadius = 20;
    body->raycastTarget = false;
    auto* label = body->add<Label>("Text", text, 26);
    label->stretch();
    return group;
}
}  // namespace

ButtonPiggyBank* ButtonPiggyBank::Attach(Button& button, Label* progressText) {
    auto* b = button.add<ButtonPiggyBank>(progressText);
    b->stretch();
    b->UpdateProgress();
    return b;
}

ButtonPiggyBank::ButtonPiggyBank(Label* text) : UINode("PiggyBank"), progressText(text) {
    CanBuyAddictive = add<Image>("CanBuyGlow");
    FullAddictive = add<Image>("FullGlow");
    for (Image* g : {CanBuyAddictive, FullAddictive}) {
        g->mesh = shapes::glow(1, 32);
        g->place({0.5f, 0.5f}, {0, 0}, {0, 0});
        // Set after place, these anchors replace its point anchor: with a zero sizeDelta the glow
        // spans 1.4 times this node, so 140 on a width of 100.
        g->anchorMin = {-0.2f, -0.2f};
        g->anchorMax = {1.2f, 1.2f};
        g->sizeDelta = {0, 0};
        g->raycastTarget = false;
        g->color.a = 0;
    }
    picture = add<Image>("Bank");
    picture->mesh = piggy_picture::Bank();
    picture->stretch(18, 18, 30, 18);
    picture->raycastTarget = false;

    CanNotBuy = add<UINode>("CanNotBuy");
    CanNotBuy->stretch();
    fillTrack = CanNotBuy->add<Image>("Track");
    fillTrack->place({0.5f, 0}, {0, 22}, {84, 12});
    fillTrack->cornerRadius = 6;
    fillTrack->raycastTarget = false;
    fill = fillTrack->add<Image>("Fill");
    fill->anchorMin = {0, 0};
    fill->anchorMax = {0, 1};
    // With the pivot on the track's left edge, UpdateProgress grows the fill to the right by
    // changing its width alone.
    fill->pivot = {0, 0.5f};
    fill->sizeDelta = {0, 0};
    fill->cornerRadius = 6;
    fill->raycastTarget = false;
    CanBuy = pill(*this, "CanBuy", "READY");
    Full = pill(*this, "Full", "FULL");
    CanBuy->setActive(false);
    Full->setActive(false);
    ApplyTheme(PopupPalette::Current());
}

ButtonPiggyBank::~ButtonPiggyBank() {
    // Services may already be gone at teardown, so they are checked before StateManager is looked
    // up.
    if (!world() || !engine::Services::tryCurrent()) return;
    if (StateManager* sm = StateManager::instance()) sm->RemovePiggyBankButton(this);
}

void ButtonPiggyBank::onCreated() {
    if (StateManager* sm = StateManager::instance()) sm->AddPiggyBankButton(this);
    UpdateProgress();
}

void ButtonPiggyBank::ApplyTheme(const PopupPalette& p) {
    fillTrack->color = p.title.withAlpha(0.18f);
    fill->color = p.highlight;
    for (UINode* g : {CanBuy, Full}) {
        // The child names must match the ones pill gives, as the casts are unchecked.
        auto* tag = static_cast<Image*>(g->child("Tag"));
        tag->color = g == Full ? p.badge : p.primary;
        static_cast<Label*>(tag->child("Text"))->color = g == Full ? Color::white() : p.onPrimary;
    }
    // The current alpha is kept, so a theme change does not disturb a running fade.
    for (Image* g : {CanBuyAddictive, FullAddictive}) g->color = p.highlight.withAlpha(g->color.a);
}

void ButtonPiggyBank::UpdateProgress() {
    IPiggyBank& bank = core::hook<IPiggyBank>();
    const int progress = bank.GetPiggybankProgress();
    if (progressText)
        progressText->text = std::to_string(progress) + "/" + std::to_string(IPiggyBank::MAX);
    // The track is 84 wide, so a bank at half of MAX gets a fill of 42.
    fill->sizeDelta.x =
        fillTrack->sizeDelta.x * static_cast<float>(progress) / static_cast<float>(IPiggyBank::MAX);
    const bool full = bank.IsFull(), ready = bank.CanBuy();
    picture->mesh = full ? piggy_picture::FullBank() : piggy_picture::Bank();
    if (ready && full) {
        // Already shown as full: leaving here keeps a refresh from restarting the pulse.
        if (Full->activeSelf()) return;
        startGlow(*FullAddictive);
    } else if (ready) {
        if (CanBuy->activeSelf()) return;
        startGlow(*CanBuyAddictive);
    } else if (glow_ && world()) {
        StopCoroutine(glow_);
        glow_ = 0;
    }
    CanNotBuy->setActive(!ready);
    CanBuy->setActive(ready && !full);
    Full->setActive(ready && full);
    // Darkens the glow that is not wanted, or both when the bank is not ready. The coroutine was
    // stopped or replaced above, so it cannot begin another fade on it.
    for (Image* g : {CanBuyAddictive, FullAddictive}) {
        if (g == (full ? FullAddictive : CanBuyAddictive) && ready) continue;
        killTweens(*g);
        g->color.a = 0;
    }
}

void ButtonPiggyBank::startGlow(Image& glow) {
    if (!world()) return;
    if (glow_) StopCoroutine(glow_);
    killTweens(glow);
    glow.color.a = 0;
    glow_ = StartCoroutine(C_Glow(&glow));
}

Task ButtonPiggyBank::C_Glow(Image* glow) {
    // One pulse lasts 3 seconds: 1 up, 0.5 down, 1.5 dark. It has no end of its own and is stopped
    // through glow_.
    while (true) {
        DOFade(*glow, 0.15f, 1.f).SetUpdate(true);
        co_await WaitRealtime{1.f};
        DOFade(*glow, 0, 0.5f).SetUpdate(true);
        co_await WaitRealtime{0.5f + 1.5f};
    }
}
