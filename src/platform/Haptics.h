#pragma once
// Light haptic taps. A desktop has no vibration motor: taps are counted so automation and tests
// can see them.
namespace platform {

class Haptics {
  public:
    /// The platform's light-impact pattern.
    static void lightImpact();
    /// Taps given in the current world so far.
    static int count();
};

}  // namespace platform
