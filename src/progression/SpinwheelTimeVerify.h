#pragma once
// The spin wheel's daily allowance: three video spins per UTC day. The count of the day and
// the time of the last spin live in the stored settings; whether a spin is allowed now and
// the countdown shown while none is are kept for the current world.
#include <cstdint>

#include "engine/Node.h"

class SpinwheelTimeVerify {
  public:
    static constexpr int MAX_SPIN = 3;
    static constexpr const char* KEY_SPIN_COUNT = "SpinCount";
    static constexpr const char* KEY_SPINWHEEL = "Spinwheel";

    /// A spin is allowed now. False until the start-up step has run.
    static bool CanSpin();
    /// Seconds shown while no spin is allowed (to 23:59:59 local time of the last spin's day).
    static int64_t TimeToNextSpin();
    /// Spins left today, 0 while the countdown runs.
    static int SpinsLeft();

    /// A new UTC day since the last counted spin clears the count; then a spin is allowed
    /// while fewer than three were made.
    static void UpdateTimeToNextSpin();
    /// Count a finished spin (at most three).
    static void OnSpin();
    static int GetSpinCount();
    static void IncreaseSpinCount();
    /// Fewer than three spins were made.
    static bool MeetConditionToFreeSpin();
    /// The per-frame step: the countdown while no spin is allowed, and the day's roll-over.
    static void Tick();
};

/// Runs the allowance's start-up step when it starts and its per-frame step after that.
class SpinwheelClock : public engine::Node {
  public:
    SpinwheelClock() : engine::Node("SpinwheelClock") {}
    void onStart() override;
    void onUpdate() override;

  private:
    /// The wall-clock second of the last tick and whether a spin was allowed then: what a
    /// tick reads moves once a second at most, or when a spin used the last one.
    int64_t tickedAt_ = INT64_MIN;
    bool couldSpin_ = false;
};
