#pragma once
// The piggy-bank buttons the screen manager refreshes, and the remote values it reads.
#include <functional>
#include <optional>
#include <string>

#include "engine/Math.h"

/// A piggy-bank button on some screen (ButtonPiggyBank implements it).
class IPiggyBankButton {
  public:
    virtual ~IPiggyBankButton() = default;
    virtual void UpdateProgress() = 0;
};

/// Remote values read by the screen manager at the moment of use. The built-in defaults live
/// here and nowhere else; remote configuration overwrites the fields once it has fetched.
struct ScreenRemoteValues {
    static constexpr float DEFAULT_RATING_COOLDOWN_TIME = 1200.f;
    static constexpr float DEFAULT_AD_BREAK_COOLDOWN_TIME = 300.f;

    /// Seconds between two rating prompts.
    float ratingCooldownTime = DEFAULT_RATING_COOLDOWN_TIME;
    /// Seconds of play between two ad breaks.
    float adBreakCooldownTime = DEFAULT_AD_BREAK_COOLDOWN_TIME;

    /// The values of the current world.
    static ScreenRemoteValues& current();
};
