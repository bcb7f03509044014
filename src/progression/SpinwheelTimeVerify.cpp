#include "progression/SpinwheelTimeVerify.h"

#include <algorithm>

#include "data/TimeFromEventHelper.h"
#include "engine/Services.h"
#include "platform/SettingsStore.h"

namespace {
struct Allowance {
    bool canSpin = false;
    int64_t timeToNextSpin = 0;
};
Allowance& state() {
    return engine::Services::current().get<Allowance>();
}
}  // namespace

bool SpinwheelTimeVerify::CanSpin() {
    return state().canSpin;
}

int64_t SpinwheelTimeVerify::TimeToNextSpin() {
    return state().timeToNextSpin;
}

int SpinwheelTimeVerify::SpinsLeft() {
    return CanSpin() ? std::max(0, MAX_SPIN - GetSpinCount()) : 0;
}

int SpinwheelTimeVerify::GetSpinCount() {
    return std::clamp(platform::settings().getInt(KEY_SPIN_COUNT, 0), 0, MAX_SPIN);
}

void SpinwheelTimeVerify::IncreaseSpinCount() {
    platform::settings().setInt(KEY_SPIN_COUNT, GetSpinCount() + 1);
}

bool SpinwheelTimeVerify::MeetConditionToFreeSpin() {
    return GetSpinCount() < MAX_SPIN;
}

void SpinwheelTimeVerify::UpdateTimeToNextSpin() {
    auto& store = platform::settings();
    // Only a count that exists is deleted: this runs every frame, and a delete is a write.
    if (store.hasKey(KEY_SPIN_COUNT) &&
        TimeFromEventHelper::MeetConditionToExecuteNextEvent(KEY_SPINWHEEL))
        store.remove(KEY_SPIN_COUNT);
    state().canSpin = MeetConditionToFreeSpin();
}

void SpinwheelTimeVerify::OnSpin() {
    if (GetSpinCount() >= MAX_SPIN) return;
    TimeFromEventHelper::OnEventExecute(KEY_SPINWHEEL);
    state().canSpin = false;
    IncreaseSpinCount();
    UpdateTimeToNextSpin();
}

void SpinwheelTimeVerify::Tick() {
    Allowance& s = state();
    if (!s.canSpin) {
        s.timeToNextSpin = TimeFromEventHelper::TimeToNewDay(KEY_SPINWHEEL);
        if (s.timeToNextSpin < 0) {
            s.timeToNextSpin = 0;
            platform::settings().remove(KEY_SPINWHEEL);
            platform::settings().remove(KEY_SPIN_COUNT);
            s.canSpin = true;
            return;
        }
    }
    // A count made on an earlier UTC day goes at the roll-over while the game runs, not only
    // at the next start: a player who keeps the game open past midnight gets three spins too.
    UpdateTimeToNextSpin();
}

void SpinwheelClock::onStart() {
    SpinwheelTimeVerify::UpdateTimeToNextSpin();
}

void SpinwheelClock::onUpdate() {
    // The count, the stamp and the time left change with the clock's seconds or with a spin:
    // reading them every frame was several settings look-ups a frame.
    const int64_t now = TimeFromEventHelper::Now().UnixSeconds();
    if (now == tickedAt_ && SpinwheelTimeVerify::CanSpin() == couldSpin_) return;
    tickedAt_ = now;
    SpinwheelTimeVerify::Tick();
    couldSpin_ = SpinwheelTimeVerify::CanSpin();
}
