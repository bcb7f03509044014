#pragma once
// Value animations. A tween drives one value of one target from its value when the tween
// starts (after its delay) to an end value. Tweens are cancelled by target, and a node that
// goes away cancels its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Ease.h"

namespace engine {

struct Time;

enum class LoopType { Restart, Yoyo, Incremental };

class Tween {
  public:
    /// Called once when the tween starts (after the delay); captures the start value.
    std::function<void()> onBegin;
    /// Applies the eased progress (0 to 1, may overshoot for back and elastic curves).
    std::function<void(float)> apply;

    Tween& SetEase(Ease e) {
        ease_ = e;
        return *this;
    }
    Tween& SetDelay(float d) {
        delay_ = d;
        return *this;
    }
    /// Loops: -1 forever; each loop runs the whole duration.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart) {
        loops_ = loops;
        loopType_ = type;
        return *this;
    }
    /// Run on unscaled (real) time, so the tween plays while the game is paused.
    Tween& SetUpdate(bool unscaled) {
        unscaled_ = unscaled;
        return *this;
    }
    Tween& OnComplete(std::function<void()> f) {
        onComplete_ = std::move(f);
        return *this;
    }
    Tween& SetId(int id) {
        id_ = id;
        return *this;
    }

    const void* target() const { return target_; }
    bool isAlive() const { return !dead_; }
    bool isPlaying() const { return !dead_ && started_; }
    float duration() const { return duration_; }
    uint64_t serial() const { return serial_; }
    int id() const { return id_; }

  private:
    friend class TweenManager;
    const void* target_ = nullptr;
    float duration_ = 0;
    double delay_ = 0;  // seconds are summed in double: float frame times drift a frame late
    double elapsed_ = 0;
    // The clocks when it was made: made during a frame, it has none of that frame's time.
    double bornAt_ = 0, bornAtUnscaled_ = 0;
    bool ticked_ = false;
    int loops_ = 1;
    int loopsDone_ = 0;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_;
    bool unscaled_ = false;
    bool started_ = false;
    bool dead_ = false;
    int id_ = 0;
    uint64_t serial_ = 0;
    std::function<void()> onComplete_;
};

class TweenManager {
  public:
    /// Easing used when a tween names none.
    static constexpr Ease kDefaultEase = Ease::OutQuad;

    explicit TweenManager(const Time& time) : time_(time) {}
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    /// A new tween of `target` over `duration` seconds; set apply/onBegin on it.
    Tween& add(const void* target, float duration);
    /// Advance every tween by this frame's time.
    void tick();
    /// Tweens made from now on start this many (scaled) seconds before the clock: input is
    /// taken at the frame's start, though the clock shows its end already.
    void backdate(double seconds) { backdate_ = seconds; }
    /// Cancel every tween of `target`; with `complete`, jump each to its end first and call its
    /// completion. Returns how many were cancelled.
    int kill(const void* target, bool complete = false);
    /// Complete every tween of `target` at once (end value, completion called).
    int complete(const void* target) { return kill(target, true); }
    void killAll();
    int count() const;
    int countOf(const void* target) const;
    /// Seconds until the earliest tween that ends (not one looping forever) ends; a negative
    /// value when none does.
    double nextDue(float timeScale) const;

  private:
    void finish(Tween& t);
    void markDead(Tween& t);
    const Time& time_;
    double backdate_ = 0;
    /// Live tweens per target: most kills (every node that goes away asks) find none, and
    /// answer without a look at the list.
    std::unordered_map<const void*, int> alive_;
    int aliveTotal_ = 0;
    std::vector<std::unique_ptr<Tween>> tweens_;
    std::vector<std::unique_ptr<Tween>> pending_;
    uint64_t serial_ = 0;
    bool ticking_ = false;
};

}  // namespace engine
