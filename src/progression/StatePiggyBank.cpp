/*
 * Shows how full the piggy bank is and, once it can be bought, counts down to the moment it is
 * emptied. The constructor builds both bank pictures and both text groups, and each opening reads
 * the progress and switches between them. While the popup is visible, updates refresh only the
 * countdown. The emptying itself waits for the exit, which compares the time noted on entry with
 * the current time.
 */
#include "progression/StatePiggyBank.h"

#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "progression/PiggyBankController.h"
#include "screens/PiggyBankPicture.h"
#include "screens/StateManager.h"

using namespace engine;
using popup_look::AddLabel;

namespace {
// The track, the ready mark and the fill share this width, so they use one scale. Being a float,
// it also keeps the ratios below out of integer division.
constexpr float kTrackWidth = 720;
}

StatePiggyBank::StatePiggyBank() : PopupBase("PiggyBank", "PIGGY BANK", {940, 1220}) {
    notFullPictures = content->add<UINode>("NotFull");
    notFullPictures->stretch();
    auto* bank = notFullPictures->add<Image>("Bank");
    bank->mesh = piggy_picture::Bank();
    bank->place({0.5f, 1}, {0, -230}, {520, 420});
    bank->raycastTarget = false;
    fullPictures = content->add<UINode>("Full");
    fullPictures->stretch();
    auto* full = fullPictures->add<Image>("Bank");
    full->mesh = piggy_picture::FullBank();
    full->place({0.5f, 1}, {0, -230}, {520, 420});
    full->raycastTarget = false;

    // The fill: a bar with a mark where the bank becomes ready.
    progressText = AddLabel(*content, "Progress", "", 70);
    progressText->place({0.5f, 1}, {-180, -510}, {400, 90});
    progressText->align = TextAlign::Right;
    total_ = AddLabel(*content, "Total", "/ " + std::to_string(PiggyBankController::MAX), 46);
    total_->place({0.5f, 1}, {150, -518}, {240, 80});
    total_->align = TextAlign::Left;
    track_ = content->add<Image>("Track");
    track_->place({0.5f, 1}, {0, -610}, {kTrackWidth, 40});
    track_->cornerRadius = 20;
    track_->raycastTarget = false;
    progressFill = track_->add<Image>("Fill");
    // Both anchors sit on the track's left edge and span its height, so sizeDelta.x is the fill's
    // width outright and the bar grows to the right.
    progressFill->anchorMin = {0, 0};
    progressFill->anchorMax = {0, 1};
    progressFill->pivot = {0, 0.5f};
    progressFill->sizeDelta = {0, 0};
    progressFill->cornerRadius = 20;
    progressFill->raycastTarget = false;
    threshold_ = track_->add<Image>("Ready");
    threshold_->place({0, 0.5f},
                      {kTrackWidth * PiggyBankController::CAN_BUY / PiggyBankController::MAX, 0},
                      {8, 64});
    threshold_->cornerRadius = 4;
    threshold_->raycastTarget = false;

    canNotBuyGroup = content->add<UINode>("CanNotBuy");
    canNotBuyGroup->stretch();
    hint_ = AddLabel(*canNotBuyGroup, "Hint",
                     "Watch the diamond offers on the game\nscreen to fill it. Ready at " +
                         std::to_string(PiggyBankController::CAN_BUY) + ".",
                     42);
    hint_->place({0.5f, 0}, {0, 190}, {840, 140});
    canBuyGroup = content->add<UINode>("CanBuy");
    canBuyGroup->stretch();
    ready_ = AddLabel(*canBuyGroup, "ReadyText", popup_look::WithIcon(icons::Star, "READY"), 62);
    ready_->place({0.5f, 0}, {0, 260}, {840, 90});
    emptiesIn_ = AddLabel(*canBuyGroup, "EmptiesIn", "It empties itself in", 40);
    emptiesIn_->place({0.5f, 0}, {0, 180}, {840, 60});
    countdownText = AddLabel(*canBuyGroup, "Countdown", "", 56);
    countdownText->place({0.5f, 0}, {0, 100}, {840, 80});
    UpdateTheme();
}

// Each unit is the whole quotient reduced by the next larger unit: 428709 s gives 4 days, 119 % 24
// = 23 hours, 7145 % 60 = 5 minutes and 9 seconds, "4:23:5:9". A time already past shows as
// "0:0:0:0".
std::string StatePiggyBank::CountdownText(int64_t s) {
    if (s < 0) s = 0;
    return std::to_string(s / 86400) + ":" + std::to_string(s / 3600 % 24) + ":" +
           std::to_string(s / 60 % 60) + ":" + std::to_string(s % 60);
}

void StatePiggyBank::UpdateTheme() {
    PopupBase::UpdateTheme();
    // The countdown is the last label the constructor makes, so once it is set all the controls
    // coloured below exist.
    if (!countdownText) return;
    const PopupPalette p = PopupPalette::Current();
    progressText->color = p.title;
    total_->color = p.subtext;
    track_->color = p.title.withAlpha(0.12f);
    progressFill->color = p.primary;
    threshold_->color = p.highlight;
    hint_->color = p.text;
    ready_->color = p.title;
    emptiesIn_->color = p.subtext;
    countdownText->color = p.title;
}

void StatePiggyBank::OnEnter(bool isAnim) {
    // Records this opening under the auto-show key, whether the popup came up by itself or by a
    // tap.
    TimeFromEventHelper::OnEventExecute(AUTO_SHOW_PIGGY_BANK);
    // A ready bank without a readable stamp starts its countdown now instead of counting
    // from the year 1 and emptying at once.
    PiggyBankController::CheckPiggyBankCanBuyAndStartTick();
    const int progress = PiggyBankController::GetPiggybankProgress();
    // Two separate tests: full picks the picture, ready picks the text group. A bank that has
    // reached CAN_BUY but not MAX therefore shows the countdown under the picture of a bank that
    // isn't full.
    const bool full = progress >= PiggyBankController::MAX;
    const bool ready = progress >= PiggyBankController::CAN_BUY;
    fullPictures->setActive(full);
    notFullPictures->setActive(!full);
    canNotBuyGroup->setActive(!ready);
    canBuyGroup->setActive(ready);
    progressText->text = popup_look::WithIcon(icons::Diamond, std::to_string(progress));
    // With MAX at 2000, a progress of 500 gives 720 * 500 / 2000 = 180 units.
    progressFill->sizeDelta.x =
        kTrackWidth * static_cast<float>(progress) / static_cast<float>(PiggyBankController::MAX);
    PopupBase::OnEnter(isAnim);
    // OnExit tests this noted time, so it must be read after the check above, which may have just
    // started the countdown.
    timeNextEvent = PiggyBankController::TimeNextEvent();
    isIn = true;
    countdownText->text = CountdownText(PiggyBankController::SecondsLeft());
    AudioSystem::playEffect("Achievement 2");
}

void StatePiggyBank::onUpdate() {
    // A bank that can't be bought has its countdown group hidden, so there is nothing to refresh.
    if (!canvasEnabled() || !isIn || !PiggyBankController::CanBuy()) return;
    countdownText->text = CountdownText(PiggyBankController::SecondsLeft());
}

// Empties the bank only if it can still be bought and the noted time has been reached; the exact
// tick counts as reached. If the time runs out while the popup is open, the countdown stays at
// zero and the bank keeps its contents until this exit.
void StatePiggyBank::OnExit(bool isAnim) {
    PopupBase::OnExit(isAnim);
    if (PiggyBankController::CanBuy() &&
        timeNextEvent.ticks - TimeFromEventHelper::Now().ticks <= 0) {
        PiggyBankController::Reset();
        // The manager refreshed the buttons before this exit; they must show the empty bank.
        if (StateManager* sm = StateManager::instance()) sm->UpdateButtonPiggyBanks();
    }
}

void StatePiggyBank::OnCompleteExit() {
    PopupBase::OnCompleteExit();
}
