/*
 * Runs posted jobs on one worker thread, in step with a clock that the caller moves. post() queues
 * a job with its due time, and advanceTo() raises the clock, wakes the worker and blocks until
 * nothing due is left. The mutex guards the queue, the clock and the flags, while the two
 * condition variables signal opposite ways: wake_ to the worker, idle_ back to advanceTo().
 */
#include "services/NetworkThread.h"

#include <algorithm>

namespace services {

NetworkThread::NetworkThread() : thread_([this] { run(); }) {}

NetworkThread::~NetworkThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void NetworkThread::post(double due, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        jobs_.push_back({due, seq_++, std::move(job)});
    }
    wake_.notify_all();
}

bool NetworkThread::hasDueLocked() const {
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.due <= now_; });
}

void NetworkThread::advanceTo(double now) {
    std::unique_lock lock(mutex_);
    now_ = std::max(now_, now);
    // Most frames nothing is due: do not wake the thread for nothing.
    if (!hasDueLocked()) return;
    advancing_ = true;
    wake_.notify_all();
    // A job leaves jobs_ before it runs, so an empty queue alone does not prove it has finished;
    // running_ covers that gap.
    idle_.wait(lock, [&] { return stop_ || (!running_ && !hasDueLocked()); });
    advancing_ = false;
}

double NetworkThread::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void NetworkThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || (advancing_ && hasDueLocked()); });
        if (stop_) break;
        // The earliest due job first; among equals, the first posted.
        auto it = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        std::function<void()> fn = std::move(it->fn);
        jobs_.erase(it);
        running_ = true;
        // Unlocked during the call so that the job itself can use post() or now(), which take the
        // same mutex.
        lock.unlock();
        fn();
        lock.lock();
        running_ = false;
        if (!hasDueLocked()) idle_.notify_all();
    }
    running_ = false;
    idle_.notify_all();
}

}  // namespace services
