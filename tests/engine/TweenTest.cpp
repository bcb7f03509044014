// Value animations: delay, time scale, cancellation, completion order, loops and easing ends.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/WorldFixture.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Task;
using engine::Tween;
using enginetest::WorldTest;

// Checks when value animations begin, what they write in each frame and when they report
// completion. Most tests animate local floats through helpers whose begin callback stores the
// starting value and whose apply callback turns eased progress into a new value. The address of
// the animated variable also serves as the target by which tweens can be killed. Tests advance the
// fixture by whole steps, so half a second is 30 steps, and completions are recorded as step
// numbers. Tweens write through pointers to locals, so they must be finished or killed before
// those locals go away while the world is still stepped.
class TweenTest : public WorldTest {
  protected:
    /// A tween of `*v` to `to`, linear unless the test says otherwise.
    Tween& tweenTo(float* v, float to, float seconds) {
        Tween& t = world.tweens.add(v, seconds);
        // Shared between the two callbacks below, which outlive this function: one stores the
        // start value, the other reads it.
        auto from = std::make_shared<float>();
        // Reads the value when the tween begins rather than when it is created, so changes made
        // during a delay count.
        t.onBegin = [v, from] { *from = *v; };
        t.apply = [v, from, to](float e) { *v = *from + (to - *from) * e; };
        // Linear progress makes the expected values simple fractions; a caller can still chain
        // another ease over it.
        t.SetEase(Ease::Linear);
        return t;
    }
    /// A tween adding `by` to `*v` (relative, so incremental loops build on each other).
    Tween& tweenBy(float* v, float by, float seconds) {
        Tween& t = world.tweens.add(v, seconds);
        auto from = std::make_shared<float>();
        t.onBegin = [v, from] { *from = *v; };
        // Progress beyond 1 is meaningful here: 1.5 gives one and a half times `by`.
        t.apply = [v, from, by](float e) { *v = *from + by * e; };
        t.SetEase(Ease::Linear);
        return t;
    }
    /// Record the step in which `t` completes.
    void recordEnd(Tween& t, int* at) {
        t.OnComplete([this, at] { *at = stepNo; });
    }
};

TEST_F(TweenTest, DelayWaitsThenStartsFromTheValueAtThatTime) {
    float v = 0;
    int endedAt = 0;
    recordEnd(tweenTo(&v, 1, 0.5f).SetDelay(0.25f), &endedAt);
    // One step short of the delay, which is 15 steps.
    steps(14);
    EXPECT_EQ(v, 0);
    v = 10;  // changed during the delay: the tween starts from here
    // Brings the total to 30 steps, 15 of them after the delay: 10 + (1 - 10) * 0.5 = 5.5.
    steps(16);
    EXPECT_NEAR(v, 5.5f, 1e-4f) << "half way from 10 to 1";
    steps(30);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(endedAt, 45);
}

TEST_F(TweenTest, UnscaledTweenPlaysWhileTheClockStandsStill) {
    float scaled = 0, unscaled = 0;
    int unscaledEnd = 0;
    tweenTo(&scaled, 1, 0.5f);
    recordEnd(tweenTo(&unscaled, 1, 0.5f).SetUpdate(true), &unscaledEnd);
    // Set before the first step, so the scaled tween gets no time at all.
    world.time.timeScale = 0;
    steps(60);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(unscaled, 1);
    EXPECT_EQ(unscaledEnd, 30);
}

TEST_F(TweenTest, KillByTarget) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        float a = 0, other = 0;
        int calls = 0;
        tweenTo(&a, 1, 1).OnComplete([&] { ++calls; });
        tweenTo(&a, 1, 1).SetDelay(5).OnComplete([&] { ++calls; });  // not started yet
        tweenTo(&other, 1, 1);
        steps(30);
        // Both tweens of `a` count, the running one and the one still in its delay. Completing
        // them moves `a` to the end value and calls both callbacks; a plain kill leaves it at the
        // half way value and calls none.
        EXPECT_EQ(world.tweens.kill(&a, complete), 2);
        EXPECT_NEAR(a, complete ? 1.f : 0.5f, 1e-4f);
        EXPECT_EQ(calls, complete ? 2 : 0);
        float left = a;
        // By now `other` has had its full second, so it ends normally and leaves the list empty
        // before the next pass reuses these locals.
        steps(90);
        EXPECT_EQ(a, left) << "a killed tween never moves its target again";
        EXPECT_EQ(calls, complete ? 2 : 0);
        EXPECT_EQ(other, 1);
        EXPECT_EQ(world.tweens.count(), 0);
    }
}

// The counts follow every way a tween ends: its end, a kill, a kill from a completion, a
// tween chained from a completion, and a kill of everything in the middle of a frame.
TEST_F(TweenTest, CountsFollowEveryEnd) {
    float a = 0, b = 0;
    tweenTo(&a, 1, 0.1f);
    tweenTo(&a, 1, 1).SetLoops(2);
    tweenTo(&b, 1, 0.1f).OnComplete([&] {
        world.tweens.kill(&a);
        tweenTo(&b, 2, 0.1f);  // chained: starts next frame
    });
    EXPECT_EQ(world.tweens.countOf(&a), 2);
    EXPECT_EQ(world.tweens.count(), 3);
    steps(6);
    EXPECT_EQ(world.tweens.countOf(&a), 0);
    EXPECT_EQ(world.tweens.countOf(&b), 1);
    EXPECT_EQ(world.tweens.count(), 1);
    EXPECT_EQ(world.tweens.kill(&a), 0);
    steps(10);
    EXPECT_EQ(world.tweens.count(), 0);
    EXPECT_EQ(b, 2);
    tweenTo(&a, 1, 0.1f).OnComplete([&] { world.tweens.killAll(); });
    tweenTo(&b, 1, 1);
    steps(7);
    EXPECT_EQ(world.tweens.count(), 0);
    EXPECT_EQ(world.tweens.countOf(&b), 0);
    tweenTo(&b, 5, 0.1f);
    EXPECT_EQ(world.tweens.countOf(&b), 1);
    steps(7);
    EXPECT_EQ(b, 5) << "a tween made after a kill of everything runs";
}

TEST_F(TweenTest, SameFrameCompletionsRunInStartOrder) {
    std::vector<std::string> order;
    float v[4] = {};
    // The delay and the shorter duration add up to the same 30 steps as the others, so completion
    // order can't come from timing.
    tweenTo(&v[0], 1, 0.25f).SetDelay(0.25f).OnComplete([&] { order.push_back("delayed"); });
    tweenTo(&v[1], 1, 0.5f).OnComplete([&] { order.push_back("first"); });
    tweenTo(&v[2], 1, 0.5f).SetEase(Ease::OutBack).OnComplete([&] { order.push_back("second"); });
    tweenTo(&v[3], 1, 0.5f).SetUpdate(true).OnComplete([&] { order.push_back("unscaled"); });
    steps(29);
    EXPECT_TRUE(order.empty());
    steps(1);
    EXPECT_EQ(order, (std::vector<std::string>{"delayed", "first", "second", "unscaled"}));
}

struct LoopCase {
    const char* name;
    // Counts plays, not repeats: 2 plays of 30 steps end at step 60. -1 plays without end.
    int loops;
    LoopType type;
    float at15, at30, at45, at60;  // value after that many steps of a 0.5 s tween from 0 to 1
    int endsAt;                    // 0: still running after 120 steps
};

TEST_F(TweenTest, Loops) {
    // Step 30 falls on the seam between two plays, where the value must be the end of the first
    // play, 1, and not the start of the second.
    const LoopCase cases[] = {
        {"restart", 2, LoopType::Restart, 0.5f, 1, 0.5f, 1, 60},
        {"yoyo", 2, LoopType::Yoyo, 0.5f, 1, 0.5f, 0, 60},
        {"incremental", 2, LoopType::Incremental, 0.5f, 1, 1.5f, 2, 60},
        {"yoyo forever", -1, LoopType::Yoyo, 0.5f, 1, 0.5f, 0, 0},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        float v = 0;
        int endedAt = 0;
        // The step counter runs on across the cases, so ends are measured from here.
        int start = stepNo;
        recordEnd(tweenBy(&v, 1, 0.5f).SetLoops(c.loops, c.type), &endedAt);
        float expected[] = {c.at15, c.at30, c.at45, c.at60};
        for (float e : expected) {
            steps(15);
            EXPECT_NEAR(v, e, 1e-4f) << "after " << stepNo - start << " steps";
        }
        steps(60);
        // Zero means that completion was never reported, so it is kept as it is instead of being
        // made relative.
        EXPECT_EQ(endedAt ? endedAt - start : 0, c.endsAt);
        // The endless case is still running and holds the addresses of this pass's locals.
        world.tweens.kill(&v);
    }
}

TEST_F(TweenTest, OutBackOvershootsThenLandsExactlyOnTheEnd) {
    std::vector<float> progress;
    Tween& t = world.tweens.add(&progress, 0.5f).SetEase(Ease::OutBack);
    t.apply = [&progress](float e) { progress.push_back(e); };
    steps(40);
    // Half a second gives one call per step for 30 steps, and the remaining 10 steps must add
    // none.
    ASSERT_EQ(progress.size(), 30u);
    EXPECT_GT(*std::max_element(progress.begin(), progress.end()), 1.05f);
    EXPECT_EQ(progress.back(), 1.f);
}

TEST_F(TweenTest, TweenStartedFromACompletionRunsNextFrameFromTheEndValue) {
    float v = 0;
    int firstEnd = 0, secondEnd = 0;
    tweenTo(&v, 1, 0.5f).OnComplete([&] {
        firstEnd = stepNo;
        // Added while the first tween is completing, so it begins in step 31 from the value 1 and
        // is half way, at 2, in step 45.
        recordEnd(tweenTo(&v, 3, 0.5f), &secondEnd);
    });
    steps(30);
    EXPECT_EQ(firstEnd, 30);
    EXPECT_EQ(v, 1) << "the chained tween waits for the next frame";
    steps(15);
    EXPECT_NEAR(v, 2, 1e-4f);
    steps(30);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(secondEnd, 60);
}

Task tweenAfterWait(engine::TweenManager* tweens, float* v, double* endedAt) {
    co_await engine::Wait{0.25f};
    engine::Tween& t = tweens->add(v, 0.1f);
    t.apply = [v](float e) { *v = e; };
    t.OnComplete([endedAt] { *endedAt = engine::World::current()->time.time; });
}

TEST_F(TweenTest, TweenMadeWhenAWaitEndsRunsItsWholeLengthFromThere) {
    // A sequence resumed at the end of a frame makes its tween there: the frame's time before
    // that is not the tween's, however long the frame was (one leap over the whole wait).
    for (bool leap : {false, true}) {
        SCOPED_TRACE(leap ? "one leap" : "frames");
        engine::World w;
        engine::World::Scope in(w);
        float v = 0;
        double endedAt = -1;
        w.root().StartCoroutine(tweenAfterWait(&w.tweens, &v, &endedAt));
        if (leap)
            w.leap(0.25f + 1e-6f, false);
        else
            while (w.time.time < 0.25 - 1e-6) w.step(1.f / 60);
        EXPECT_EQ(v, 0) << "the tween has not run yet";
        const double madeAt = w.time.time;
        while (endedAt < 0 && w.time.time < 1) {
            const double due = w.tweens.nextDue(w.time.timeScale);
            if (leap)
                w.leap(static_cast<float>(due + 1e-6), false);
            else
                w.step(static_cast<float>(std::min(1.0 / 60, due + 1e-6)));
        }
        EXPECT_NEAR(endedAt - madeAt, 0.1, 1e-4);
    }
}

}  // namespace
