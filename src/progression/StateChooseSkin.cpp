#include "progression/StateChooseSkin.h"

#include <algorithm>
#include <cmath>

#include "core/Hook.h"
#include "core/IGameBar.h"
#include "core/ISpendEvents.h"
#include "data/GameData.h"
#include "engine/NodeTweens.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "framework/GPoolManager.h"
#include "platform/Haptics.h"
#include "platform/SettingsStore.h"
#include "screens/SkinCard.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"

using namespace engine;
using Style = PopupButton::Style;

namespace {
// A press that moves this far is a drag of the list, not a tap.
constexpr float kDragSlop = 24;

// Returns the nearest scroll view above the node, or null outside a list. It is looked up on each
// drag because the buttons are made in the card's constructor, before the card has been put into a
// list.
ScrollView* listOf(UINode& n) {
    for (UINode* p = n.parentUI(); p; p = p->parentUI())
        if (auto* s = dynamic_cast<ScrollView*>(p)) return s;
    return nullptr;
}

// A button of a card: like the card, it hands drags on to the list.
class CardButton : public PopupButton {
  public:
    using PopupButton::PopupButton;
    void pointerDown() override {
        moved_ = 0;
        PopupButton::pointerDown();
    }
    void drag(Vec2 d) override {
        // Adds up the path, not the distance from the start: 15 down and 15 back up makes 30, over
        // the slop of 24, so the press no longer counts as a tap.
        moved_ += std::fabs(d.y);
        if (ScrollView* s = listOf(*this)) s->drag(d);
    }
    // The base still gets the release after a drag, as one outside the button, so the press ends
    // without a click.
    void pointerUp(bool inside) override { PopupButton::pointerUp(inside && moved_ < kDragSlop); }

  private:
    float moved_ = 0;
};

// Makes a CardButton instead of a plain PopupButton, so a drag that begins on a button still
// scrolls the list.
CardButton* addCardButton(UINode& parent, const std::string& name, Style style,
                          const std::string& text, uint32_t glyph, Vec2 size) {
    auto* b = parent.add<CardButton>(name, style, text, glyph);
    b->sizeDelta = size;
    b->layout();
    b->ApplyTheme(PopupPalette::Current());
    ButtonTapSound::Attach(b);
    return b;
}

// A ring that opens out and a few stars that fly from the card, once.
class UnlockEffect : public UINode {
  public:
    // The parts are built once and reused by every Play(). None takes presses, so the card stays
    // usable under the effect.
    UnlockEffect() : UINode("UnlockEffect") {
        ring_ = add<Image>("Ring");
        ring_->mesh = shapes::ring(1, 0.08f, 48);
        ring_->place({0.5f, 0.5f}, {0, 0}, {200, 200});
        ring_->raycastTarget = false;
        for (int i = 0; i < 8; ++i) {
            auto* s = add<Image>("Star" + std::to_string(i));
            s->mesh = shapes::star(5, 1, 0.45f);
            s->place({0.5f, 0.5f}, {0, 0}, {44, 44});
            s->raycastTarget = false;
            stars_.push_back(s);
        }
    }
    static const Prefab* Template() {
        static const Prefab p{"UnlockEffect", [] { return std::make_unique<UnlockEffect>(); }};
        return &p;
    }
    // Starts over from time 0, since a pooled effect still holds the end state of its last run.
    // apply() runs at once so that state isn't drawn first.
    void Play(Color c) {
        t_ = 0;
        ring_->color = c;
        for (Image* s : stars_) s->color = c;
        setActive(true);
        apply();
    }
    void onUpdate() override {
        if (!world()) return;
        // Scaled time would freeze the effect, because the chooser sets the time scale to 0.
        t_ += world()->time.unscaledDeltaTime;
        apply();
        // The effect only hides itself when done; the card that spawned it still holds it and
        // gives it back to the pool later.
        if (t_ >= kDuration) setActive(false);
    }
    bool wantsUpdate() const override { return true; }

  private:
    static constexpr float kDuration = 0.9f;
    void apply() {
        // k runs evenly from 0 to 1 and drives the fading, while its eased form drives the
        // movement. Halfway, at 0.45 s, the ring's alpha is 0.5 and the stars' is 0.75, so the
        // stars stay visible longer.
        const float k = std::clamp(t_ / kDuration, 0.f, 1.f);
        const float out = evaluate(Ease::OutCubic, k);
        ring_->setLocalScale(0.4f + 2.2f * out);
        ring_->color.a = 1 - k;
        for (size_t i = 0; i < stars_.size(); ++i) {
            // Spreads the stars evenly round a full turn, 45 degrees apart for eight. They end on
            // an ellipse 260 wide and 120 high from the centre, to suit the wide card: star 0
            // stops at (260, 0), star 2 at (0, 120).
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(stars_.size());
            stars_[i]->anchoredPosition = {std::cos(a) * 260 * out, std::sin(a) * 120 * out};
            stars_[i]->setLocalRotation(180 * out);
            stars_[i]->setLocalScale(1 - 0.5f * k);
            stars_[i]->color.a = 1 - k * k;
        }
    }
    Image* ring_;
    std::vector<Image*> stars_;
    float t_ = 0;
};
}  // namespace

// ---------------------------------------------------------------- SkinUIElement

SkinUIElement::SkinUIElement() : Button("SkinUIElement") {
    cornerRadius = 36;
    shadow = 6;
    nameText = popup_look::AddLabel(*this, "Name", "", 48);
    nameText->align = TextAlign::Left;
    nameText->place({0, 1}, {300, -52}, {540, 64});
    blocksColor = add<SkinPreviewRow>("Preview", 6, 62, 12);
    blocksColor->place({0, 0}, {30 + blocksColor->sizeDelta.x / 2, 62}, blocksColor->sizeDelta);
    useButton = addCardButton(*this, "OnUseClicked", Style::Secondary, "USE", 0, {270, 104});
    useButton->place({1, 0.5f}, {-165, 0}, {270, 104});
    useButton->addListener([this] { OnUseClicked(); });
    buyButton =
        addCardButton(*this, "OnBuyClicked", Style::Primary, "", icons::Diamond, {270, 104});
    buyButton->place({1, 0.5f}, {-165, 0}, {270, 104});
    buyButton->addListener([this] { OnBuyClicked(); });
    notice = add<Image>("New");
    notice->place({1, 1}, {-26, -26}, {36, 36});
    notice->cornerRadius = 18;
    notice->raycastTarget = false;
    notice->setActive(false);
    addListener([this] { OnUseClicked(); });
}

const Prefab* SkinUIElement::Template() {
    static const Prefab p{"SkinUIElement", [] { return std::make_unique<SkinUIElement>(); }};
    return &p;
}

// An id the manager doesn't know falls back to the first skin, so the skin list must not be empty.
const SkinProperty& SkinUIElement::skinProperty() const {
    const SkinManager& skins = SkinManager::instance();
    if (const SkinProperty* s = skins.GetSkinByID(skinId)) return *s;
    return skins.skinProperties.front();
}

// Reads skinId, which must therefore be set first.
void SkinUIElement::OnSpawn() {
    const SkinProperty& s = skinProperty();
    nameText->color = skin_card::NameColor(s);
    color = skin_card::BackgroundColor(s);
    nameText->text = skin_card::Name(s);
    blocksColor->Show(s);
}

void SkinUIElement::ApplyTheme(const PopupPalette& p) {
    useButton->ApplyTheme(p);
    buyButton->ApplyTheme(p);
    notice->color = p.badge;
    // The chips follow the "Patterns" option, which re-themes every screen.
    blocksColor->Show(skinProperty());
}

void SkinUIElement::refreshNotice() {
    notice->setActive(GameData::IsNewUnlock(skinId));
}

void SkinUIElement::UpdateState() {
    refreshNotice();
    const SkinProperty& s = skinProperty();
    // The current skin is tested first, so it reads USED whatever its price or unlock state.
    if (SkinManager::instance().CurrentSkinProperty().ID == skinId) {
        useButton->setActive(true);
        useButton->SetAvailable(false);
        useButton->SetText("USED");
        buyButton->setActive(false);
    } else if (!GameData::IsSkinUnlocked(skinId) && s.dimondToUnlock != -1) {
        buyButton->SetText(std::to_string(s.dimondToUnlock), icons::Diamond);
        buyButton->setActive(true);
        useButton->setActive(false);
        interactable = true;
    } else {
        useButton->setActive(true);
        useButton->SetAvailable(true);
        useButton->SetText("USE");
        interactable = true;
        buyButton->setActive(false);
    }
}

void SkinUIElement::OnUseClicked() {
    // Tapping the skin already in use just closes the chooser.
    if (SkinManager::instance().CurrentSkinProperty().ID == skinId) {
        if (stateChooseSkin) stateChooseSkin->Close();
        return;
    }
    // An active buy button means the skin isn't owned, so a tap on the card body must not put it
    // on.
    if (buyButton->activeSelf()) return;
    // Cleared before the skin is chosen, because choosing refreshes the badge on every card.
    GameData::UnMarkSkinAsNew(skinId);
    if (stateChooseSkin) stateChooseSkin->OnChooseSkin(skinId);
    AudioSystem::playEffect("Select");
    refreshNotice();
    if (GameData::GetIsVibrate()) platform::Haptics::lightImpact();
}

void SkinUIElement::OnBuyClicked() {
    const SkinProperty& s = skinProperty();
    const int price = s.dimondToUnlock;
    // With 499 diamonds and a price of 500 this opens the shop and charges nothing. The second
    // test keeps an owned skin from being paid for again.
    if (GameData::GetDiamond() < price || GameData::IsSkinUnlocked(skinId)) {
        if (StateManager* sm = StateManager::instance()) sm->LoadPopup("ShopDiamond");
        return;
    }
    // The skin and its price in one commit, so a kill never leaves one without the other.
    platform::settings().transaction([&] {
        GameData::UnlockSkin(skinId);
        if (price > 0) core::hook<IGameBar>().DecreaseDiamond(price);
    });
    core::hook<ISpendEvents>().LogSpendCreditsEvent("buySkin", price);
    UpdateState();
    // Tied to the card and run unscaled, since the clock is stopped while the chooser is open.
    tw::DelayedCall(this, 0.1f, [this] {
        auto* effect = GPoolManager::Spawn<UnlockEffect>(UnlockEffect::Template());
        if (!effect) return;
        // Done after the spawn and before the field is overwritten, so an earlier effect goes back
        // to the pool and isn't lost.
        RemoveUnlockEffectOnEnter();
        effect->setParent(this, false);
        effect->anchorMin = effect->anchorMax = {0.5f, 0.5f};
        effect->anchoredPosition = {0, 0};
        // The ring and stars are anchored to the effect's middle, so a zero-sized node at the
        // card's centre is enough.
        effect->sizeDelta = {0, 0};
        effect->setLocalScale(1);
        effect->Play(PopupPalette::Current().highlight);
        unlockEffect = effect;
        AudioSystem::playEffect("Mystery");
        refreshNotice();
    }).SetUpdate(true);
}

// Safe to repeat: the field is cleared after the despawn, so an effect is handed back only once.
// Each opening calls it too.
void SkinUIElement::RemoveUnlockEffectOnEnter() {
    if (!unlockEffect) return;
    GPoolManager::Despawn(unlockEffect);
    unlockEffect = nullptr;
}

void SkinUIElement::pointerDown() {
    moved_ = 0;
    Button::pointerDown();
}

void SkinUIElement::drag(Vec2 d) {
    moved_ += std::fabs(d.y);
    if (ScrollView* s = listOf(*this)) s->drag(d);
}

void SkinUIElement::pointerUp(bool inside) {
    Button::pointerUp(inside && moved_ < kDragSlop);
}

// ---------------------------------------------------------------- StateChooseSkin

StateChooseSkin::StateChooseSkin() : PopupBase("ChooseSkin", "SKINS", {980, 1480}) {
    // Below the game bar's pills (the free diamonds hang under the counter).
    card->anchoredPosition = {0, -60};
    scrollView = content->add<ScrollView>("List");
    scrollView->stretch(0, 0, 0, 0);
    scrollView->cornerRadius = 30;
    InitSkinUI();
    UpdateTheme();
}

void StateChooseSkin::InitSkinUI() {
    UINode* parent = scrollView->content();
    const auto& skins = SkinManager::instance().skinProperties;
    const float width = 900 - 40;
    for (size_t i = 0; i < skins.size(); ++i) {
        auto* card = GPoolManager::Spawn<SkinUIElement>(SkinUIElement::Template());
        if (!card) continue;
        card->setParent(parent, false);
        card->setLocalScale(1);
        card->skinId = skins[i].ID;
        // Driver paths are split at spaces, so the card's name has none.
        std::string name = skins[i].ID;
        std::erase(name, ' ');
        card->setName(name);
        // Positions are card centres, with half a gap above the first card: card 0 lies at -117,
        // card 1 at -351, then every 234 further down.
        card->place(
            {0.5f, 1},
            {0, -CARD_GAP / 2 - CARD_HEIGHT / 2 - (CARD_HEIGHT + CARD_GAP) * static_cast<float>(i)},
            {width, CARD_HEIGHT});
        card->SetStateChooseSkin(this);
        // Must follow the assignment of skinId, from which the name and colours are looked up.
        card->OnSpawn();
        skinUIElements.push_back(card);
    }
    parent->sizeDelta = {0, (CARD_HEIGHT + CARD_GAP) * static_cast<float>(skinUIElements.size())};
}

SkinUIElement* StateChooseSkin::CardOf(const std::string& skinId) const {
    for (SkinUIElement* c : skinUIElements)
        if (c->skinId == skinId) return c;
    return nullptr;
}

void StateChooseSkin::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (!scrollView) return;
    const PopupPalette p = PopupPalette::Current();
    // The list lies on the current skin's background, so every card is seen against it.
    scrollView->color = SkinManager::instance().CurrentSkinProperty().bgColor.withAlpha(0.5f);
    for (SkinUIElement* c : skinUIElements) c->ApplyTheme(p);
}

void StateChooseSkin::OnEnter(bool isAnim) {
    PopupBase::OnEnter(isAnim);
    if (World* w = world()) w->time.timeScale = 0;
    for (SkinUIElement* c : skinUIElements) {
        c->RemoveUnlockEffectOnEnter();
        c->UpdateState();
    }
    // Scrolls once per opening; OnExit() clears the target so that the next opening scrolls again.
    if (!targetToSnap) {
        const int i = SkinManager::instance().GetIndexToSnap();
        // The index is one into the skin list and works for the cards because they were added in
        // the same order. Out of range, the list stays where it is.
        if (i >= 0 && i < static_cast<int>(skinUIElements.size())) {
            targetToSnap = skinUIElements[static_cast<size_t>(i)];
            SnapTo(targetToSnap);
        }
    }
}

void StateChooseSkin::OnExit(bool isAnim) {
    PopupBase::OnExit(isAnim);
    targetToSnap = nullptr;
}

void StateChooseSkin::SnapTo(SkinUIElement* target) {
    if (!target) return;
    UINode* list = scrollView->content();
    const float range = list->size().y - scrollView->size().y;
    // The whole list fits, so there is nothing to scroll, and the division below would have no
    // valid range.
    if (range <= 0) return;
    // The card's top below the list's top.
    const float top = -(target->anchoredPosition.y + CARD_HEIGHT / 2) - CARD_GAP / 2;
    // Card 3 is centred at -819, so its top is 819 - 105 - 12 = 702, exactly three card steps.
    // With a range of 3180 that gives about 0.22. Cards near the end clamp to 1 and appear lower
    // in the view.
    scrollView->setNormalizedPosition(std::clamp(top / range, 0.f, 1.f));
}

void StateChooseSkin::OnChooseSkin(const std::string& id) {
    // The skin changes before the refresh, because each card compares itself with the current one.
    SkinManager::instance().UpdateCurrentSkin(id);
    for (SkinUIElement* c : skinUIElements) c->UpdateState();
    Close();
}

void StateChooseSkin::Close() {
    // As the game bar's back button: the clock stops, and the game screen starts it again
    // when it is uncovered.
    if (World* w = world()) w->time.timeScale = 0;
    if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
}
