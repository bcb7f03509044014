#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Time.h"

namespace engine {

Scheduler*& Scheduler::current() {
    thread_local Scheduler* s = nullptr;
    return s;
}

double schedulerClock(bool scaled) {
    Scheduler* s = Scheduler::current();
    if (!s) return 0;
    return scaled ? s->time().time : s->time().unscaledTime;
}

bool Task::await_suspend(Handle parent) {
    Scheduler* s = Scheduler::current();
    Handle child = release();
    if (!s || !child) return false;
    Node* owner = nullptr;
    uint64_t parentId = 0;
    for (auto& e : s->entries_)
        if (e.handle == parent) {
            owner = e.owner;
            parentId = e.id;
        }
    // The child takes the parent's owner, so stopAll() on that node reaches both.
    uint64_t id = s->startChild(owner, child, parentId);
    // The child ended at once: go on, unless its first step stopped the parent too.
    if (id == 0) return parentId && !s->isRunning(parentId);
    // Set only after the child's first step: while the kind is still None, finish() does not
    // resume a parent that has yet to suspend.
    parent.promise().kind = WaitKind::Child;
    parent.promise().childId = id;
    return true;
}

Scheduler::~Scheduler() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
}

uint64_t Scheduler::start(Node* owner, Task task) {
    Task::Handle h = task.release();
    if (!h) return 0;
    return startChild(owner, h, 0);
}

uint64_t Scheduler::startChild(Node* owner, Task::Handle h, uint64_t parentId) {
    uint64_t id = nextId_++;
    entries_.push_back({h, owner, id, parentId});
    resume(entries_.size() - 1);
    // Ids start at 1, so 0 can mean that the sequence already ended in its first step.
    return isRunning(id) ? id : 0;
}

size_t Scheduler::indexOf(uint64_t id) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id) return i;
    return entries_.size();
}

Scheduler::Entry* Scheduler::findEntry(uint64_t id) {
    size_t i = indexOf(id);
    return i < entries_.size() ? &entries_[i] : nullptr;
}

bool Scheduler::isRunning(uint64_t id) const {
    size_t i = indexOf(id);
    return i < entries_.size() && !entries_[i].dead;
}

void Scheduler::resume(size_t index) {
    // Entries may grow while the sequence runs: work by id, never by reference.
    uint64_t id = entries_[index].id;
    Task::Handle h = entries_[index].handle;
    // While this is set, stop() only marks the entry dead, since destroying a coroutine in
    // mid-step is undefined behaviour; the frame is freed below once it suspends.
    entries_[index].running = true;
    h.promise().kind = WaitKind::None;
    uint64_t outer = runningId_;
    runningId_ = id;
    ++depth_;
    h.resume();
    --depth_;
    runningId_ = outer;
    size_t i = indexOf(id);
    if (i == entries_.size()) return;
    entries_[i].running = false;
    entries_[i].since = frame_;
    if (entries_[i].dead) {
        entries_[i].handle.destroy();
        entries_[i].handle = {};
        return;
    }
    if (h.done()) finish(i);
}

void Scheduler::finish(size_t index) {
    Entry& e = entries_[index];
    uint64_t parent = e.parentId;
    e.handle.destroy();
    e.handle = {};
    e.dead = true;
    if (parent) {
        size_t p = indexOf(parent);
        // A waiting parent goes on within this same call, not on the next tick.
        if (p < entries_.size() && !entries_[p].dead &&
            entries_[p].handle.promise().kind == WaitKind::Child)
            resume(p);
    }
}

void Scheduler::tick() {
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // A wait begun in this frame (say from a per-frame callback) ends on a later one.
        if (e.dead || e.running || !e.handle || e.since == frame_) continue;
        auto& p = e.handle.promise();
        bool ready = false;
        switch (p.kind) {
            case WaitKind::None:
            case WaitKind::NextFrame:
                ready = true;
                break;
            case WaitKind::Scaled:
                // The small tolerance keeps rounding in the clock from delaying a wait by a frame.
                ready = time_.time >= p.resumeAt - 1e-9;
                break;
            case WaitKind::Realtime:
                ready = time_.unscaledTime >= p.resumeAt - 1e-9;
                break;
            case WaitKind::Until:
                ready = !p.until || p.until();
                break;
            case WaitKind::Child:
                // Catches a child ended by stop(), which does not resume the parent itself.
                ready = !isRunning(p.childId);
                break;
        }
        if (ready) resume(i);
    }
    // Erasing shifts indices, so it waits until no resume() is active further up the stack.
    if (depth_ == 0) compact();
}

void Scheduler::compact() {
    std::erase_if(entries_, [](const Entry& e) { return e.dead && !e.running; });
}

void Scheduler::stop(uint64_t id) {
    size_t i = indexOf(id);
    if (i == entries_.size() || entries_[i].dead) return;
    Entry& e = entries_[i];
    e.dead = true;
    if (!e.running && e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
    // A child's parent waits on it; stopping the child stops the chain below, not above.
}

void Scheduler::stopAll(Node* owner) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].owner == owner && !entries_[i].dead) stop(entries_[i].id);
    if (depth_ == 0) compact();
}

int Scheduler::countOf(const Node* owner) const {
    int n = 0;
    for (auto& e : entries_)
        if (e.owner == owner && !e.dead) ++n;
    return n;
}

double Scheduler::nextDue(float timeScale) const {
    double best = -1;
    for (auto& e : entries_) {
        if (e.dead || e.running || !e.handle) continue;
        const auto& p = e.handle.promise();
        double d;
        if (p.kind == WaitKind::Scaled && timeScale > 0)
            d = (p.resumeAt - time_.time) / timeScale;
        else if (p.kind == WaitKind::Realtime)
            d = p.resumeAt - time_.unscaledTime;
        else
            continue;
        d = std::max(0.0, d);
        if (best < 0 || d < best) best = d;
    }
    return best;
}

int Scheduler::count() const {
    int n = 0;
    for (auto& e : entries_)
        if (!e.dead) ++n;
    return n;
}

}  // namespace engine
