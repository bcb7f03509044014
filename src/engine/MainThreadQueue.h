#pragma once
// A locked queue of work for the main thread. Worker threads post; the world drains it once
// per frame before the frame's callbacks, so their results meet game state on the main thread
// only. Workers hold the queue by shared pointer: posting after the world is gone is harmless.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
  public:
    /// Queue `fn` to run on the main thread at the start of the next frame. Any thread.
    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        pending_.push_back(std::move(fn));
    }
    /// Run what was posted so far (main thread). Work posted while draining waits a frame.
    size_t drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
        }
        for (auto& fn : batch) fn();
        return batch.size();
    }
    /// Refuse further work and drop what waits (the world is going away).
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        pending_.clear();
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    bool closed_ = false;
};

}  // namespace engine
