#include "progression/StateSpinwheel.h"

#include <algorithm>
#include <cstdio>

#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IDailyQuests.h"
#include "core/IGameBar.h"
#include "data/GameData.h"
#include "data/TimeFromEventHelper.h"
#include "engine/Concat.h"
#include "engine/NodeTweens.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "platform/SettingsStore.h"
#include "progression/SpinWheel.h"
#include "progression/SpinWheelArrow.h"
#include "progression/SpinwheelTimeVerify.h"
#include "screens/StateManager.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;

namespace {
StateManager* manager() {
    return StateManager::instance();
}

// "5:12" under an hour, "13:59:59" above: short enough for the button.
std::string shortClock(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    char buf[32];
    if (seconds < 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60));
    return buf;
}

std::string spinsLeftToday(int left) {
    if (left <= 0) return "LAST SPIN OF THE DAY";
    return engine::Concat(left, left == 1 ? " SPIN LEFT TODAY" : " SPINS LEFT TODAY");
}
}  // namespace

StateSpinwheel::StateSpinwheel() : PopupBase("Spinwheel", "LUCKY WHEEL", {980, 1460}) {
    spinWheel = card->add<SpinWheel>(*this);
    spinWheel->place({0.5f, 1}, {0, -680}, spinWheel->sizeDelta);
    arrow = spinWheel->add<SpinWheelArrow>(*this, *spinWheel);

    bottomPanel = card->add<UINode>("Bottom");
    bottomPanel->place({0.5f, 0}, {0, 150}, {900, 260});
    spinButton = AddButton(*bottomPanel, "OnSpinVideoClicked", PopupButton::Style::Primary, "SPIN",
                           icons::Video, {700, popup_look::BUTTON_HEIGHT});
    spinButton->place({0.5f, 1}, {0, -70}, {700, popup_look::BUTTON_HEIGHT});
    spinButton->addListener([this] { OnSpinVideoClicked(); });
    spinsLeftText = AddLabel(*bottomPanel, "SpinsLeft", "", 44);
    spinsLeftText->place({0.5f, 0}, {0, 34}, {800, 64});
    UpdateTheme();
}

const std::vector<Prize*>& StateSpinwheel::Prizes() const {
    return spinWheel->prizes;
}

bool StateSpinwheel::IsSpinning() const {
    return spinWheel->IsSpinning();
}

// With chances 0.25, 0 and 0.5, a draw of 0.25 is not below the first sum, nor below the unchanged
// second one, and lands on index 2 at 0.75. An entry without a chance adds nothing to the sum, so
// it cannot be hit. A draw of 0.9 passes the whole table and takes the fallback, index 2 again.
int StateSpinwheel::DrawPrize(float r) {
    const auto& datas = SpinWheelDatas::Authored().spinwheelDatas;
    float sum = 0;
    int last = 0;
    for (size_t k = 0; k < datas.size(); ++k) {
        sum += datas[k].percent;
        if (datas[k].percent > 0) last = static_cast<int>(k);
        if (r < sum) return static_cast<int>(k);
    }
    // Chances that fall short of 1 must still end in a prize, or the shield would stay up.
    return last;
}

void StateSpinwheel::UpdateTheme() {
    PopupBase::UpdateTheme();
    // The spins-left label is created last in the constructor, so it stands for the wheel and the
    // button as well.
    if (!spinsLeftText) return;
    const PopupPalette p = PopupPalette::Current();
    spinWheel->ApplyTheme();
    spinButton->ApplyTheme(p);
    spinsLeftText->color = p.subtext;
}

void StateSpinwheel::startSpeedUp() {
    if (speedUp_) spinWheel->StopCoroutine(speedUp_);
    speedUp_ = spinWheel->IncreaseSpeed([] {});
}

void StateSpinwheel::OnEnter(bool isAnim) {
    (void)isAnim;
    TimeFromEventHelper::OnEventExecute(AUTO_SHOW_SPIN_WHEEL);
    if (World* w = world()) w->time.timeScale = 1;
    SpinwheelTimeVerify::UpdateTimeToNextSpin();
    PopupBase::OnEnter(true);
    // A spin that was still running when every popup was closed at once plays to its end.
    if (spinWheel->IsSpinning()) return;
    spinWheel->SetSpeed(0);
    if (World* w = world()) w->tweens.kill(&finishDelay_);
    startSpeedUp();
    spinWheel->ResetSpinWheel();
}

void StateSpinwheel::OnExit(bool isAnim) {
    (void)isAnim;
    PopupBase::OnExit(true);
    spinWheel->SetSpeed(0);
    if (World* w = world()) w->tweens.kill(&finishDelay_);
}

void StateSpinwheel::OnKeyBack() {
    if (!IsSpinning()) OnCloseClicked();
}

void StateSpinwheel::OnCloseClicked() {
    // A pending video blocks closing as well, because its callback goes on to start a spin on this
    // popup. OnKeyBack comes through here too and so obeys the same rule.
    if (IsSpinning() || videoPending_) return;
    PopupBase::OnCloseClicked();
}

void StateSpinwheel::onUpdate() {
    if (!canvasEnabled()) return;
    // The button always shows; when it cannot spin it says why. A spin under way is already
    // paid for, so it no longer counts as one left.
    const bool busy = IsSpinning() || videoPending_;
    const bool allowed = SpinwheelTimeVerify::CanSpin();
    const int left = std::max(0, SpinwheelTimeVerify::SpinsLeft() - (busy && allowed ? 1 : 0));
    const bool video = core::hook<IAds>().IsRewardedVideoAvailable();
    spinButton->SetAvailable(allowed && !busy && video);
    if (busy)
        spinButton->SetText(spinsLeftToday(left));
    else if (!allowed)
        spinButton->SetText("NEXT SPIN IN " + shortClock(SpinwheelTimeVerify::TimeToNextSpin()),
                            icons::TimerSand);
    else if (!video)
        spinButton->SetText("VIDEO LOADING\u2026");
    else
        spinButton->SetText("SPIN", icons::Video);
    spinsLeftText->text = engine::Concat("(", left, "/", SpinwheelTimeVerify::MAX_SPIN, ")");
}

void StateSpinwheel::OnSpinVideoClicked() {
    // The conditions are tested here again, since the button's state is only refreshed in onUpdate
    // and a second tap may come before that.
    if (IsSpinning() || videoPending_ || !SpinwheelTimeVerify::CanSpin()) return;
    // Set before the call, so that a callback arriving during the call still has the last word.
    // Set afterwards, the flag would stay up and block both closing and spinning.
    videoPending_ = true;
    core::hook<IAds>().ShowRewardedVideo(
        [this](bool earned) {
            // Cleared whatever the outcome, so an unearned video frees the popup again.
            videoPending_ = false;
            if (!earned) return;
            GameData::IncreaseCompleteSpin();
            // For the next 0.1 seconds neither videoPending_ nor IsSpinning() marks the spin as
            // under way, so the shield goes up here already. OnFinishSpin takes it down.
            if (StateManager* sm = manager()) sm->EnableShield();
            tw::DelayedCall(this, 0.1f, [this] { OnSpinClicked(false); }).SetUpdate(true);
            TrackingManager::TrackEvent("UseSpinWheel");
        },
        VIDEO_PLACEMENT);
}

void StateSpinwheel::OnSpinClicked(bool isVIP) {
    if (IsSpinning()) return;
    if (StateManager* sm = manager()) sm->EnableShield();
    const int index = DrawPrize(World::require().rng.range(0.f, 1.f));
    // Must come before SpinToIndex: it marks the wheel as spinning and stops a speed-up that could
    // still be running.
    OnStartSpin();
    spinWheel->SpinToIndex(
        index, [this](int item, bool vip) { OnFinishSpin(item, vip); }, isVIP);
}

void StateSpinwheel::OnStartSpin() {
    spinWheel->SetSpinning(true);
    lastPrize_ = -1;
    // A speed-up or a settle still under way would restart the idle turn in mid-spin.
    if (speedUp_) spinWheel->StopCoroutine(speedUp_);
    speedUp_ = 0;
    if (World* w = world()) w->tweens.kill(&finishDelay_);
}

void StateSpinwheel::OnFinishSpin(int itemNumber, bool isVIP) {
    (void)isVIP;
    const auto& datas = SpinWheelDatas::Authored().spinwheelDatas;
    // The remainder keeps the index inside the table: with eight entries, 9 would read entry 1.
    // The table must not be empty, as a remainder by zero is undefined.
    const SpinwheelData& prize = datas[static_cast<size_t>(itemNumber) % datas.size()];
    IGameBar& bar = core::hook<IGameBar>();
    // The prize and the spent spin in one commit: a kill keeps both or neither.
    platform::settings().transaction([&] {
        switch (prize.type) {
            case PrizeType::Spanner:
                bar.IncreaseSpanner(prize.quanlity, false);
                break;
            case PrizeType::Hammer:
                bar.IncreaseHammer(prize.quanlity, false);
                break;
            case PrizeType::Gem:
                bar.IncreaseDiamond(prize.quanlity, false, true);
                break;
        }
        core::hook<IDailyQuests>().OnWatchVideoRewardToSpin();
        SpinwheelTimeVerify::OnSpin();
    });
    if (StateManager* sm = manager()) sm->DisableShield();
    if (World* w = world()) {
        // The address of finishDelay_ identifies the delay, and its value is not used. Killing
        // first leaves at most one delay under that key.
        w->tweens.kill(&finishDelay_);
        w->tweens.add(&finishDelay_, 1.f).SetUpdate(true).OnComplete([this] { startSpeedUp(); });
    }
    // Lowered only after the transaction, so IsSpinning() keeps the popup from closing until the
    // prize is paid.
    spinWheel->SetSpinning(false);
    lastPrize_ = itemNumber;
}
