#pragma once
// The canvas's controls beyond images, labels and buttons: a toggle, a badge, a counter that
// counts up, a timer text and a shield. They carry no look of their own beyond shapes and
// colours; the game's screens colour them.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/ui/Widgets.h"

namespace engine {

/// An on/off switch: a pill track with a sliding knob. A click flips it.
class Toggle : public Button {
  public:
    explicit Toggle(std::string name = "Toggle");
    ~Toggle() override;
    bool isOn() const { return isOn_; }
    /// Set the state; with `notify` the listener hears of a change. The knob slides there.
    void SetIsOn(bool on, bool notify = true);
    /// Called with the new state after a change by the player or a notifying SetIsOn.
    std::function<void(bool)> onValueChanged;
    Color onColor = Color::hex(0x4cd964), offColor = Color::hex(0x8e8e93),
          knobColor = Color::white();
    /// Where the knob stands: 0 off, 1 on (between while it slides).
    float knob() const { return knob_; }
    void drawUI(DrawList& out, const Affine& toCanvas, float alpha) const override;

  private:
    bool isOn_ = false;
    float knob_ = 0;
    char slideKey_ = 0;
};

/// A red dot with a count, for things that wait for the player. Hidden at a count of 0.
class Badge : public UINode {
  public:
    explicit Badge(std::string name = "Badge");
    Image* dot;
    Label* count;
    /// Show `n` (99+ above 99); 0 or less hides the badge.
    void SetCount(int n);
    /// Show the dot without a number.
    void SetDot(bool on);
    int value() const { return value_; }

  private:
    int value_ = 0;
};

/// An icon beside a number that counts to new values.
class Counter : public UINode {
  public:
    explicit Counter(std::string name = "Counter", uint32_t glyph = 0);
    ~Counter() override;
    Icon* icon;
    Label* number;
    /// How a value is written; default: the whole number.
    std::function<std::string(double)> format;
    /// The value shown now.
    double value() const { return shown_; }
    /// The value a running count ends on (the shown value when none runs).
    double target() const { return target_; }
    bool counting() const;
    /// Show `v` at once, stopping any count.
    void SetValue(double v);
    /// Count from the shown value to `to` over `duration` seconds after `delay`, showing whole
    /// numbers on the way. A new count takes over from where a running one stands, so a number
    /// never jumps back. Real time unless `unscaled` is false.
    void CountTo(double to, float duration, float delay = 0, bool unscaled = true);
    /// Count from `from` (shown at once) to `to`.
    void CountFromTo(double from, double to, float duration, float delay = 0, bool unscaled = true);
    /// The icon grows to 1.2 at once and settles back over 0.2 s (an arrival).
    void Bounce();
    /// Lay the icon and the number out in the element: the icon a square at the left.
    void layout();

  private:
    void show(double v);
    double shown_ = 0, target_ = 0;
    char countKey_ = 0;
};

/// A text that counts a time down (or shows one) and formats it.
class TimerText : public Label {
  public:
    explicit TimerText(std::string name = "Timer", float px = 48);
    /// Seconds left.
    double remaining = 0;
    bool running = false;
    /// Count real time instead of game time.
    bool unscaled = false;
    /// Asked every frame while running: the count pauses while it answers false.
    std::function<bool()> canTick;
    /// How the remaining time is written; default Clock, or Tenths when `tenthsPx` is set.
    std::function<std::string(double)> format;
    /// Above 0 (and no `format`): written as Tenths(remaining, tenthsPx).
    float tenthsPx = 0;
    /// Called once when the count reaches 0.
    std::function<void()> onFinished;
    /// Start counting down from `seconds`.
    void Start(double seconds);
    void Stop() { running = false; }
    /// Write the remaining time now.
    void refresh();
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

    /// "m:ss", or "h:mm:ss" from an hour on; parts of a second count as a whole one.
    static std::string Clock(double seconds);
    /// One decimal, the tenths drawn at `smallPx`: "12.<size=40>3</size>".
    static std::string Tenths(double seconds, float smallPx);

  private:
    /// What the text shows, so it is written again only when that changes.
    std::string shownKey_;
};

/// A full-screen, invisible element that swallows every touch while it is raised.
class Shield : public Image {
  public:
    explicit Shield(std::string name = "Shield");
    ~Shield() override;
    void Raise();
    void Lower();
    bool raised() const { return raycastTarget; }
    /// Raise now and lower after `seconds` of real time (a later call extends it).
    void RaiseFor(float seconds);

  private:
    char holdKey_ = 0;
};

}  // namespace engine
