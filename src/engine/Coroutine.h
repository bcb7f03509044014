#pragma once
// Timed sequences as C++20 coroutines. A sequence is owned by a node; it runs at once up to its
// first wait, then is resumed by the world's scheduler once per frame after the per-frame
// callbacks. Stopping a node's sequences destroys their frames, so write sequences as member
// functions taking their arguments by value: a sequence never outlives its owner.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, Scaled, Realtime, Until, Child };

class Task {
  public:
    struct promise_type {
        WaitKind kind = WaitKind::None;
        double resumeAt = 0;
        std::function<bool()> until;
        uint64_t childId = 0;
        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }
    /// Hand the frame over to the scheduler.
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a task from a sequence runs it as a child with the same owner and resumes the
    // parent when the child ends (in the same frame).
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

  private:
    Handle h_;
};

double schedulerClock(bool scaled);

/// Resume after `seconds` of scaled time (stands still while the time scale is 0).
struct Wait {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const {
        h.promise().kind = WaitKind::Scaled;
        h.promise().resumeAt = schedulerClock(true) + seconds;
    }
    void await_resume() const noexcept {}
};

/// Resume after `seconds` of real time, whatever the time scale.
struct WaitRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const {
        h.promise().kind = WaitKind::Realtime;
        h.promise().resumeAt = schedulerClock(false) + seconds;
    }
    void await_resume() const noexcept {}
};

/// Resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { h.promise().kind = WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};

/// Resume on the first frame on which `pred` holds (checked once per frame).
struct WaitUntil {
    std::function<bool()> pred;
    bool await_ready() const { return false; }
    void await_suspend(Task::Handle h) {
        h.promise().kind = WaitKind::Until;
        h.promise().until = std::move(pred);
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
