/*
 * Holds two popups around the Time mode: one switches the running game between modes and can
 * unlock Time on the spot, the other only offers the unlock. Both compare the diamond balance with
 * the same unlock price and open "ShopDiamond" when it falls short. The first stays open after a
 * purchase and swaps its locked button for the usable one; the second closes and passes the
 * purchase to the home state. Prices and lock state are refreshed in OnEnter, colours in
 * UpdateTheme.
 */
#include "screens/StateChooseMode.h"

#include "core/Hook.h"
#include "data/GameData.h"
#include "engine/NodeTweens.h"
#include "engine/Tweens.h"
#include "engine/ui/IconFont.h"
#include "gameplay/GameManager.h"
#include "screens/ModeSwitch.h"
#include "screens/StateHome.h"
#include "screens/StateManager.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

namespace {
// The game manager's mode counts while there is one; otherwise the stored mode stands in.
Gamemode currentMode() {
    GameManager* gm = GameManager::TryInstance();
    return gm ? gm->gameMode : static_cast<Gamemode>(GameData::GetMode());
}
std::string priceText() {
    return popup_look::WithIcon(icons::Diamond, std::to_string(mode_switch::UnlockPrice()));
}
Icon* addTick(UINode& parent) {
    auto* tick = parent.add<Icon>("Tick", icons::Check);
    tick->place({1, 0.5f}, {-70, 0}, {70, 70});
    tick->raycastTarget = false;
    return tick;
}
}  // namespace

StateChooseMode::StateChooseMode() : PopupBase("ChooseMode", "GAME MODE", {900, 660}) {
    hint_ = AddLabel(*content, "Hint", "Each mode keeps its own game.", 40);
    hint_->place({0.5f, 1}, {0, -30}, {800, 60});
    classic_ = AddButton(*content, "OnClassicClicked", Style::Primary, "CLASSIC", icons::Gamepad,
                         {640, 150});
    classic_->place({0.5f, 1}, {0, -170}, {640, 150});
    classic_->addListener([this] { OnClassicClicked(); });
    imgTickNormal = addTick(*classic_);

    unlockPart = content->add<UINode>("UnlockPart");
    unlockPart->place({0.5f, 1}, {0, -360}, {640, 150});
    time_ =
        AddButton(*unlockPart, "OnTimeClicked", Style::Secondary, "TIME", icons::Timer, {640, 150});
    // Stretching ties the button's size to its part, so the label has to be laid out again
    // afterwards.
    time_->stretch();
    time_->layout();
    time_->addListener([this] { OnTimeClicked(); });
    imgTickTime = addTick(*time_);

    // Takes the same place and size as unlockPart. OnEnter and OnTimeLockClicked set the two
    // active flags as opposites, so the buttons do not show on top of each other.
    lockPart = content->add<UINode>("LockPart");
    lockPart->place({0.5f, 1}, {0, -360}, {640, 150});
    timeLock_ = AddButton(*lockPart, "OnTimeLockClicked", Style::Secondary, "TIME", icons::Lock,
                          {640, 150});
    timeLock_->stretch();
    timeLock_->layout();
    // Shifted left to leave room for the price on the right; done after layout(), which arranges
    // the label for the button's size.
    timeLock_->label->anchoredPosition = {-80, 0};
    timeLock_->addListener([this] { OnTimeLockClicked(); });
    unlockTimeModePrice = AddLabel(*timeLock_, "Price", "", 44);
    unlockTimeModePrice->place({1, 0.5f}, {-120, 0}, {220, 70});
    UpdateTheme();
}

void StateChooseMode::UpdateTheme() {
    PopupBase::UpdateTheme();
    // timeLock_ is null until late in the constructor, so a call before that colours just the
    // base's parts. The constructor's own call comes last, when every pointer used below is set.
    if (!timeLock_) return;
    const PopupPalette p = PopupPalette::Current();
    hint_->color = p.subtext;
    for (PopupButton* b : {classic_, time_, timeLock_}) b->ApplyTheme(p);
    imgTickNormal->color = p.onPrimary;
    imgTickTime->color = p.onSecondary;
    unlockTimeModePrice->color = p.onSecondary;
}

void StateChooseMode::OnEnter(bool isAnim) {
    PopupBase::OnEnter(isAnim);
    tickAnimation();
    isUnlock = mode_switch::IsTimeUnlocked();
    if (!isUnlock) unlockTimeModePrice->text = priceText();
    lockPart->setActive(!isUnlock);
    unlockPart->setActive(isUnlock);
}

// Moves the tick to the mode in force. The other tick shrinks away within 0.05 s, while the
// current one waits 0.1 s and then grows for 0.1 s, so the two are not seen together and the whole
// change takes 0.2 s.
void StateChooseMode::tickAnimation() {
    const bool time = currentMode() == Gamemode::Time;
    Icon* other = time ? imgTickNormal : imgTickTime;
    Icon* current = time ? imgTickTime : imgTickNormal;
    // Tweens from an earlier call are stopped first; otherwise they would go on driving the same
    // scales against the new ones.
    world()->tweens.kill(other);
    world()->tweens.kill(current);
    current->setLocalScale(0);
    tw::Scale(other, 0, 0.05f).SetUpdate(true);
    tw::Scale(current, 1, 0.1f).SetDelay(0.1f).SetEase(Ease::OutBack).SetUpdate(true);
}

// The switch comes first because tickAnimation asks currentMode which tick to show. The popup
// closes after 0.3 s, which leaves the 0.2 s tick change time to finish.
void StateChooseMode::switchTo(Gamemode mode) {
    mode_switch::SwitchTo(mode);
    tickAnimation();
    tw::DelayedCall(this, 0.3f, [] {
        if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
    }).SetUpdate(true);
}

void StateChooseMode::OnClassicClicked() {
    // Tapping the mode already in play just closes the popup: no switch and no interstitial
    // request.
    if (currentMode() == Gamemode::Classic) {
        if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
        return;
    }
    isPrepareToShowInter = true;
    switchTo(Gamemode::Classic);
}

void StateChooseMode::OnTimeClicked() {
    if (currentMode() == Gamemode::Time) {
        if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
        return;
    }
    // isUnlock keeps its value from OnEnter, as OnTimeLockClicked does not update it. Time bought
    // during this visit is therefore switched to without asking for the interstitial.
    if (isUnlock) isPrepareToShowInter = true;
    switchTo(Gamemode::Time);
}

void StateChooseMode::OnTimeLockClicked() {
    // A balance equal to the price is enough; one diamond less leads to the shop and buys nothing.
    if (GameData::GetDiamond() < mode_switch::UnlockPrice()) {
        if (StateManager* sm = StateManager::instance()) sm->LoadPopup("ShopDiamond");
        return;
    }
    mode_switch::BuyTimeUnlock();
    // OnEnter chose the parts when the popup opened, so the purchase has to swap them here for the
    // Time button to become reachable at once. Buying does not switch the mode; that takes a
    // further tap.
    unlockPart->setActive(true);
    lockPart->setActive(false);
    // A little burst over the freshly opened button.
    time_->setLocalScale(0.85f);
    tw::Scale(time_, 1, 0.3f).SetEase(Ease::OutBack).SetUpdate(true);
}

// ---------------------------------------------------------------- ChallengeLocked

StateChallengeLocked::StateChallengeLocked()
    : PopupBase("ChallengeLocked", "TIME MODE", {860, 820}) {
    text_ = AddLabel(*content, "Text",
                     "Beat the clock: the board sinks,\nyour shots push it back up.", 44);
    text_->place({0.5f, 1}, {0, -80}, {780, 150});
    auto* icon = content->add<Icon>("Picture", icons::TimerSand);
    icon->place({0.5f, 1}, {0, -280}, {180, 180});
    icon->raycastTarget = false;
    buy_ = AddButton(*content, "OnPurchaseChallengeClicked", Style::Primary, "UNLOCK",
                     icons::LockOpen, {600, 150});
    buy_->place({0.5f, 0}, {0, 120}, {600, 150});
    buy_->label->anchoredPosition = {-80, 0};
    buy_->addListener([this] { OnPurchaseChallengeClicked(); });
    textChallengePrice = AddLabel(*buy_, "Price", "", 46);
    textChallengePrice->place({1, 0.5f}, {-120, 0}, {220, 70});
    UpdateTheme();
}

void StateChallengeLocked::UpdateTheme() {
    PopupBase::UpdateTheme();
    // Guards a call made before the constructor has created the button, as in
    // StateChooseMode::UpdateTheme.
    if (!buy_) return;
    const PopupPalette p = PopupPalette::Current();
    text_->color = p.text;
    if (auto* icon = content->child("Picture")) static_cast<Icon*>(icon)->color = p.highlight;
    buy_->ApplyTheme(p);
    textChallengePrice->color = p.onPrimary;
}

void StateChallengeLocked::OnEnter(bool isAnim) {
    // Read at every entry, and before the base starts showing the popup, so the card comes in with
    // the present price.
    textChallengePrice->text = priceText();
    PopupBase::OnEnter(isAnim);
}

void StateChallengeLocked::OnPurchaseChallengeClicked() {
    StateManager* sm = StateManager::instance();
    if (!sm) return;
    if (GameData::GetDiamond() < mode_switch::UnlockPrice()) {
        sm->LoadPopup("ShopDiamond");
        return;
    }
    // This handler takes no diamonds itself: it leaves the popup, then calls UnlockChallengeMode
    // on the home state. If stateHome is not a StateHome, the cast gives null and the popup just
    // closes.
    sm->ExitPopUp();
    if (auto* home = dynamic_cast<StateHome*>(sm->stateHome)) home->UnlockChallengeMode();
}
