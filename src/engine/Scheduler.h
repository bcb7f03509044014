#pragma once
// Runs the timed sequences of one world.
#include <cstdint>
#include <vector>

#include "engine/Coroutine.h"

namespace engine {

class Node;
struct Time;

class Scheduler {
  public:
    explicit Scheduler(const Time& time) : time_(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Start `task` owned by `owner`: it runs at once up to its first wait. Returns its id
    /// (0 when it ended without waiting).
    uint64_t start(Node* owner, Task task);
    /// Mark the start of a frame; called by the world before its per-frame callbacks.
    void beginFrame() { ++frame_; }
    /// Resume every sequence whose wait is over; called once per frame.
    void tick();
    /// Stop every sequence of `owner` (safe from inside one of them).
    void stopAll(Node* owner);
    /// Stop one sequence by id.
    void stop(uint64_t id);
    bool isRunning(uint64_t id) const;
    int countOf(const Node* owner) const;
    int count() const;
    /// Seconds until the earliest timed wait ends (scaled waits count only while time runs);
    /// a negative value when no sequence waits on time.
    double nextDue(float timeScale) const;

    const Time& time() const { return time_; }
    /// The scheduler running on this thread (set while a world steps).
    static Scheduler*& current();

  private:
    struct Entry {
        Task::Handle handle;
        Node* owner;
        uint64_t id;
        uint64_t parentId;
        uint64_t since = 0;  ///< frame in which it last suspended
        bool running = false;
        bool dead = false;
    };
    friend class Task;
    uint64_t startChild(Node* owner, Task::Handle h, uint64_t parentId);
    void resume(size_t index);
    void finish(size_t index);
    Entry* findEntry(uint64_t id);
    size_t indexOf(uint64_t id) const;
    void compact();

    const Time& time_;
    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
    uint64_t runningId_ = 0;
    uint64_t frame_ = 0;
    int depth_ = 0;
};

}  // namespace engine
