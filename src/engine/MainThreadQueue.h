#pragma once
// A locked queue of work for the main thread. Worker threads post; the world drains it once
// per frame before the frame's callbacks, so their results meet game state on the main thread
// only. Workers hold the queue by shared pointer: posting after the world is gone is harmless.
//
// An answer to a request (HTTP, a file) takes a ticket: the main thread reserves it when it
// asks, with the game time the answer is due, and the worker fills it in. A world that holds
// answers until they are due (headless) releases each ticket at the first frame at or after
// that time, waiting for its worker if need be, in the order the tickets were taken; so a
// script sees every answer at the same frame on every run. A world that does not hold (the
// window) runs each answer as soon as its worker is done, as a phone would.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace engine {

class MainThreadQueue {
  public:
    using Ticket = uint64_t;

    /// Queue `fn` to run on the main thread at the start of the next frame. Any thread.
    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        pending_.push_back(std::move(fn));
    }

    /// Reserve the place of an answer due `delaySeconds` of game time after the last frame
    /// drained (main thread, when the request is made); a negative delay takes the queue's.
    Ticket reserve(double delaySeconds = -1) {
        std::lock_guard lock(mutex_);
        const Ticket t = ++lastTicket_;
        const double delay = delaySeconds < 0 ? answerDelay_ : delaySeconds;
        if (!closed_) slots_.emplace(t, Slot{now_ + delay, {}, false});
        return t;
    }
    /// The game time a held answer takes when its request names none (0: the next frame).
    void setAnswerDelay(double seconds) {
        std::lock_guard lock(mutex_);
        answerDelay_ = std::max(0.0, seconds);
    }
    /// Fill in a reserved answer (any thread, once). An empty `fn` gives the place up.
    void fulfil(Ticket t, std::function<void()> fn) {
        {
            std::lock_guard lock(mutex_);
            auto it = slots_.find(t);
            if (it == slots_.end()) return;
            it->second.fn = std::move(fn);
            it->second.ready = true;
        }
        filled_.notify_all();
    }
    void cancel(Ticket t) { fulfil(t, nullptr); }

    /// Run what was posted so far and the answers that are ready (main thread). Work posted
    /// while draining waits a frame.
    size_t drain() { return drainAt(now_, false); }
    /// The frame's drain at game time `now`: with `holdUntilDue`, every answer due by `now` is
    /// waited for and run, and no other; without, every answer that is ready runs.
    size_t drainAt(double now, bool holdUntilDue) {
        std::vector<std::function<void()>> batch;
        std::unique_lock lock(mutex_);
        now_ = std::max(now_, now);
        batch.swap(pending_);
        const Ticket last = lastTicket_;
        // Tickets in the order they were due, then taken.
        std::vector<std::pair<double, Ticket>> order;
        for (const auto& [t, s] : slots_)
            if (t <= last && (holdUntilDue ? s.due <= now_ : s.ready)) order.emplace_back(s.due, t);
        std::sort(order.begin(), order.end());
        for (const auto& entry : order) {
            const Ticket t = entry.second;  // a plain name: lambdas may not capture bindings
            auto it = slots_.find(t);
            if (!it->second.ready && holdUntilDue) {
                // A worker always answers within its request's time-out; this only guards
                // against one that was lost.
                const bool filled = filled_.wait_for(lock, kLostAnswer, [&] {
                    return closed_ || slots_.find(t) == slots_.end() || slots_.at(t).ready;
                });
                if (closed_) break;
                it = slots_.find(t);
                if (it == slots_.end()) continue;
                if (!filled) {
                    logLine("A worker's answer never came; the frame goes on without it");
                    slots_.erase(it);
                    continue;
                }
            }
            if (it->second.fn) batch.push_back(std::move(it->second.fn));
            slots_.erase(it);
        }
        lock.unlock();
        for (auto& fn : batch) fn();
        return batch.size();
    }

    /// Refuse further work and drop what waits (the world is going away).
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            pending_.clear();
            slots_.clear();
        }
        filled_.notify_all();
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    /// Answers reserved and not yet run.
    size_t awaited() const {
        std::lock_guard lock(mutex_);
        return slots_.size();
    }

  private:
    struct Slot {
        double due;
        std::function<void()> fn;
        bool ready;
    };
    static constexpr std::chrono::seconds kLostAnswer{120};

    mutable std::mutex mutex_;
    std::condition_variable filled_;
    std::vector<std::function<void()>> pending_;
    std::map<Ticket, Slot> slots_;
    Ticket lastTicket_ = 0;
    double now_ = 0;
    double answerDelay_ = 0;
    bool closed_ = false;
};

}  // namespace engine
