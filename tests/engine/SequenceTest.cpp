// Timed sequences: wait kinds against the time scale, first step, stopping and nesting.
#include <functional>
#include <string>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/World.h"
#include "engine/WorldFixture.h"

namespace {

using engine::Node;
using engine::Task;
using enginetest::WorldTest;

using Log = std::vector<std::string>;

// Sequences take everything by value or pointer: their frames outlive the calling expression.
template <class Awaitable>
Task resumeAfter(Awaitable wait, const int* stepNo, int* resumedAt) {
    // The step number is read after the wait ends, so the target receives the step of resumption
    // and keeps its initial 0 if the wait never finishes.
    co_await std::move(wait);
    *resumedAt = *stepNo;
}

class SequenceTest : public WorldTest {};

struct WaitCase {
    const char* name;
    // The awaitables have different types, so the table stores functions that build the task. They
    // run later, when the addresses of the counter and the result slot are known.
    std::function<Task(const int* stepNo, int* resumedAt)> start;
    int expectedStep;  // the time scale is 0 for steps 1-60 and 1 afterwards
};

TEST_F(SequenceTest, WaitKindsAgainstAStoppedClock) {
    // With 60 stopped steps first, half a second of scaled time takes 60 + 30 = 90 steps, while
    // the same half second of real time is over at step 30.
    const std::vector<WaitCase> cases = {
        {"Wait (scaled) stands still, then runs on once time flows",
         [](const int* s, int* r) { return resumeAfter(engine::Wait{0.5f}, s, r); }, 90},
        {"WaitRealtime ignores the time scale",
         [](const int* s, int* r) { return resumeAfter(engine::WaitRealtime{0.5f}, s, r); }, 30},
        {"NextFrame", [](const int* s, int* r) { return resumeAfter(engine::NextFrame{}, s, r); },
         1},
        {"WaitUntil is checked once per frame",
         [](const int* s, int* r) {
             // The pointer is captured by copy because the predicate is called long after the
             // enclosing lambda has returned.
             return resumeAfter(engine::WaitUntil{[s] { return *s >= 10; }}, s, r);
         },
         10},
    };
    // Sized up front and not resized later, because the running sequences hold pointers to its
    // elements.
    std::vector<int> resumedAt(cases.size(), 0);
    world.time.timeScale = 0;
    for (size_t i = 0; i < cases.size(); ++i)
        world.root().StartCoroutine(cases[i].start(&stepNo, &resumedAt[i]));
    steps(60);
    world.time.timeScale = 1;
    steps(60);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(resumedAt[i], cases[i].expectedStep) << cases[i].name;
    EXPECT_EQ(world.scheduler.count(), 0);
}

// With zero frames the body reaches its end without suspending, which gives the test a sequence
// that is over before its start call returns.
Task logSteps(Log* log, int frames) {
    log->push_back("first");
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
    log->push_back("last");
}

TEST_F(SequenceTest, FirstStepRunsAtOnce) {
    Log log;
    // The body runs up to its first wait inside this call, so "first" is logged before any step. A
    // sequence still waiting gets an id that can be queried; one that has already ended gives 0.
    uint64_t id = world.root().StartCoroutine(logSteps(&log, 1));
    EXPECT_EQ(log, Log{"first"});
    EXPECT_TRUE(world.scheduler.isRunning(id));

    Log done;
    EXPECT_EQ(world.root().StartCoroutine(logSteps(&done, 0)), 0u) << "ended without waiting";
    EXPECT_EQ(done, (Log{"first", "last"}));
}

// A node that starts a sequence from its per-frame callback, as game components do.
class StartsOnFirstUpdate : public Node {
  public:
    // Has to be set between adding the node and the first step, because onUpdate reads through it.
    const int* stepNo = nullptr;
    int startedAt = 0, resumedAt = 0;
    void onUpdate() override {
        // Zero doubles as "not started", which works because step numbers seen during a step begin
        // at 1.
        if (startedAt) return;
        startedAt = *stepNo;
        StartCoroutine(resumeAfter(engine::NextFrame{}, stepNo, &resumedAt));
    }
};

// The sequence starts during step 1, so a resumption later in that same step would record 1
// instead of 2.
TEST_F(SequenceTest, NextFrameFromAPerFrameCallbackWaitsForTheNextFrame) {
    auto* n = world.root().add<StartsOnFirstUpdate>();
    n->stepNo = &stepNo;
    steps(3);
    EXPECT_EQ(n->startedAt, 1);
    EXPECT_EQ(n->resumedAt, 2);
}

// Stops the sequence it is running in. The stop can't interrupt code that is executing, so the
// first entry is still logged; the frame is then abandoned at the next wait and the second entry
// must not appear.
Task stopOwnerAfter(Node* owner, int frames, Log* log) {
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
    owner->StopAllCoroutines();
    log->push_back("child runs on to its next wait");
    co_await engine::NextFrame();
    log->push_back("child after stop");
}

Task parentOf(Node* owner, int frames, Log* log) {
    // With zero frames the child calls for the stop while this await is still being set up, the
    // hardest moment for the scheduler to drop both frames.
    co_await stopOwnerAfter(owner, frames, log);
    log->push_back("parent after stop");
}

TEST_F(SequenceTest, StopAllFromInsideOwnSequenceIsSafe) {
    // Stopping from the child's first step (run inside the parent's await) and from a later one.
    for (int frames : {0, 1}) {
        SCOPED_TRACE(frames);
        Node* owner = world.root().add<Node>();
        Log log;
        owner->StartCoroutine(stopOwnerAfter(owner, 5, &log));  // a sibling that also goes
        owner->StartCoroutine(parentOf(owner, frames, &log));
        // Long enough to expose a surviving sibling, which would log in step 5 and again in step
        // 6.
        steps(6);
        EXPECT_EQ(log, Log{"child runs on to its next wait"});
        EXPECT_EQ(world.scheduler.countOf(owner), 0);
        owner->destroy();
        steps(1);
    }
}

// Waits before it logs, so starting it leaves the log empty and an entry proves that a later step
// resumed it. It has no end of its own and must be stopped from outside.
Task forever(Log* log, const char* name) {
    for (;;) {
        co_await engine::NextFrame();
        log->push_back(name);
    }
}

TEST_F(SequenceTest, DeactivatingANodeStopsItsSequencesAndThoseBelow) {
    Node* parent = world.root().add<Node>();
    Node* child = parent->add<Node>();
    Log log;
    parent->StartCoroutine(forever(&log, "parent"));
    child->StartCoroutine(forever(&log, "child"));
    // Only the parent is switched off; the child's sequence has to stop with it, before either has
    // logged anything.
    parent->setActive(false);
    steps(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(world.scheduler.count(), 0);
    // This sequence never ends by itself, so 0 here can only mean that it was not started.
    EXPECT_EQ(child->StartCoroutine(forever(&log, "x")), 0u) << "inactive nodes run nothing";
    parent->setActive(true);
    steps(2);
    EXPECT_TRUE(log.empty()) << "reactivation does not bring stopped sequences back";
}

TEST_F(SequenceTest, DestroyedNodeLeavesNoSequenceOrTween) {
    Node* parent = world.root().add<Node>();
    Node* child = parent->add<Node>();
    Log log;
    child->StartCoroutine(forever(&log, "child"));
    // The child is the tween's target, which is what ties the tween to the node's lifetime.
    auto& t = world.tweens.add(child, 1.f);
    t.apply = [child](float e) { child->setLocalScale(e); };  // would touch freed memory
    // Lets the sequence and the tween run once while the child is alive; the entry this logs is
    // cleared before the destruction.
    steps(1);
    log.clear();
    parent->destroy();
    steps(3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(world.scheduler.count(), 0);
    EXPECT_EQ(world.tweens.count(), 0);
}

Task childSeq(Log* log, const int* stepNo, float seconds) {
    log->push_back("child " + std::to_string(*stepNo));
    // Zero skips the wait entirely, so the child ends without suspending and the parent carries on
    // in the same call.
    if (seconds > 0) co_await engine::Wait{seconds};
    log->push_back("child done " + std::to_string(*stepNo));
}

Task parentSeq(Log* log, const int* stepNo, float childSeconds) {
    log->push_back("parent " + std::to_string(*stepNo));
    co_await childSeq(log, stepNo, childSeconds);
    log->push_back("parent resumed " + std::to_string(*stepNo));
}

TEST_F(SequenceTest, AwaitingAChildResumesTheParentWhenTheChildEnds) {
    Log log;
    world.root().StartCoroutine(parentSeq(&log, &stepNo, 0.1f));
    steps(10);
    // The start happens before any step, hence 0, and 0.1 s is 6 steps of 1/60 s. The parent goes
    // on in the very step in which the child ends, without losing a frame.
    EXPECT_EQ(log, (Log{"parent 0", "child 0", "child done 6", "parent resumed 6"}));
    EXPECT_EQ(world.scheduler.count(), 0);

    Log atOnce;
    // Parent and child both finish inside the start call, so there is no id to return and the
    // counter still stands at 10.
    EXPECT_EQ(world.root().StartCoroutine(parentSeq(&atOnce, &stepNo, 0)), 0u);
    EXPECT_EQ(atOnce, (Log{"parent 10", "child 10", "child done 10", "parent resumed 10"}));
}

}  // namespace
