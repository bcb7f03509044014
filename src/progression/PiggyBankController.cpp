#include "progression/PiggyBankController.h"

#include <algorithm>
#include <memory>

#include "core/Hook.h"
#include "platform/SettingsStore.h"

namespace {
class PiggyBank : public IPiggyBank {
  public:
    int GetPiggybankProgress() override { return PiggyBankController::GetPiggybankProgress(); }
    void IncreaseProgress(int amount) override { PiggyBankController::IncreaseProgress(amount); }
};
}  // namespace

int PiggyBankController::GetPiggybankProgress() {
    return std::clamp(platform::settings().getInt(PROGRESS, 0), 0, MAX);
}

void PiggyBankController::IncreaseProgress(int amount) {
    if (amount <= 0) return;
    // The fill and the stamp of a bank that just became ready go in together.
    platform::settings().transaction([&] {
        const int progress = GetPiggybankProgress();
        platform::settings().setInt(PROGRESS, std::min(MAX - progress, amount) + progress);
        CheckPiggyBankCanBuyAndStartTick();
    });
}

std::string PiggyBankController::ProgressText() {
    return std::to_string(GetPiggybankProgress()) + "/" + std::to_string(MAX);
}

void PiggyBankController::CheckPiggyBankCanBuyAndStartTick() {
    // HasEvent also answers false for a damaged stamp: a new one replaces it, so a ready bank
    // never counts down from the year 1 and empties at once.
    if (!TimeFromEventHelper::HasEvent(KEY_CAN_BUY) && CanBuy())
        TimeFromEventHelper::OnEventExecute(KEY_CAN_BUY);
}

void PiggyBankController::Reset() {
    platform::settings().transaction([] {
        platform::settings().remove(KEY_CAN_BUY);
        platform::settings().remove(PROGRESS);
    });
}

EventTime PiggyBankController::TimeNextEvent() {
    EventTime t = TimeFromEventHelper::TimeExecuteEvent(KEY_CAN_BUY);
    t.ticks += int64_t(DAY_UNTIL_EMPTY_PIGGY_BANK) * 86400 * EventTime::TICKS_PER_SECOND;
    return t;
}

int64_t PiggyBankController::SecondsLeft() {
    const int64_t left = TimeNextEvent().ticks - TimeFromEventHelper::Now().ticks;
    return std::max<int64_t>(left, 0) / EventTime::TICKS_PER_SECOND;
}

bool PiggyBankController::CountdownOver() {
    return TimeNextEvent().ticks - TimeFromEventHelper::Now().ticks <= 0;
}

void PiggyBankController::Provide() {
    core::provide<IPiggyBank>(std::make_shared<PiggyBank>());
}
