#pragma once
// The game's way back to the main thread: a worker captures `Queue()` while it is still on
// the main thread and posts its result there; the world drains it once per frame.
#include <functional>
#include <memory>

#include "engine/MainThreadQueue.h"
#include "engine/World.h"

class MainThreadDispatcher {
  public:
    /// The queue of the world running on this thread (call on the main thread).
    static std::shared_ptr<engine::MainThreadQueue> Queue() {
        return engine::World::require().mainQueue;
    }
    /// Post from the main thread (runs next frame, after the current call stack unwinds).
    static void Enqueue(std::function<void()> fn) { Queue()->post(std::move(fn)); }
};
