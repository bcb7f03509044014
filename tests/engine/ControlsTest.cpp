// The canvas's controls: counting, timers, the toggle, the badge, the shield, the click punch
// and the text markup.
#include <gtest/gtest.h>

#include "engine/NodeTweens.h"
#include "engine/WorldFixture.h"
#include "engine/render/RichText.h"
#include "engine/ui/Controls.h"
#include "engine/ui/IconFont.h"

namespace {

using namespace engine;
using enginetest::WorldTest;

class ControlsTest : public WorldTest {
  protected:
    // Both events are queued at the node's centre before the single step that handles them, so the
    // node must already have its place and size.
    void tap(UINode& n) {
        Vec2 at = n.canvasRect().center();
        world.input.push(PointerEventType::Down, at);
        world.input.push(PointerEventType::Up, at);
        steps(1);
    }
};

TEST_F(ControlsTest, ACountTakesOverFromWhereTheLastOneStands) {
    auto* c = world.canvas().add<Counter>("Diamonds", icons::Diamond);
    c->SetValue(100);
    c->CountTo(200, 1.f);
    steps(30);  // halfway
    const double mid = c->value();
    EXPECT_GT(mid, 100);
    EXPECT_LT(mid, 200);
    EXPECT_EQ(mid, std::trunc(mid)) << "whole numbers on the way";
    // Replaces the running count. One that restarted from 100 would fall below mid and fail the
    // next check.
    c->CountTo(250, 0.5f);
    steps(1);
    EXPECT_GE(c->value(), mid) << "the second count starts where the first stood";
    EXPECT_EQ(c->target(), 250);
    // With the step above this makes 41 steps, more than the 30 that half a second takes.
    steps(40);
    EXPECT_EQ(c->value(), 250);
    EXPECT_FALSE(c->counting());
    world.time.timeScale = 0;  // counts run on real time by default
    c->CountTo(10, 0.2f);
    steps(20);
    EXPECT_EQ(c->value(), 10) << "counting down, paused clock";
}

TEST_F(ControlsTest, TimerCountsDownPausesAndFinishesOnce) {
    auto* t = world.canvas().add<TimerText>();
    bool open = true;
    int finished = 0;
    // Asked again while the timer runs, so changing the captured flag is enough to pause and
    // resume it.
    t->canTick = [&open] { return open; };
    t->onFinished = [&finished] { ++finished; };
    t->Start(1.0);
    steps(30);
    EXPECT_NEAR(t->remaining, 0.5, 1e-3);
    open = false;
    steps(60);
    EXPECT_NEAR(t->remaining, 0.5, 1e-3) << "paused while canTick answers false";
    open = true;
    // Twice the half second left: the remainder must stop at exactly zero, and the surplus steps
    // must not fire onFinished again.
    steps(60);
    EXPECT_EQ(t->remaining, 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(t->text, "0:00");
}

// The text is written again only when its digits change: it must never lag behind them.
TEST_F(ControlsTest, TimerTextFollowsEveryChangeOfItsDigits) {
    for (float px : {0.f, 40.f}) {
        SCOPED_TRACE(px);
        auto* t = world.canvas().add<TimerText>();
        t->tenthsPx = px;
        t->Start(2.05);
        for (int i = 0; i < 150; ++i) {
            steps(1);
            ASSERT_EQ(t->text,
                      px > 0 ? TimerText::Tenths(t->remaining, px) : TimerText::Clock(t->remaining))
                << "frame " << i;
        }
        t->Start(1.5);
        EXPECT_EQ(t->text, px > 0 ? "1.<size=40>5</size>" : "0:02");
        t->destroy();
    }
}

TEST(TimerFormat, ClockAndTenths) {
    // Seconds round up, so 0:00 shows only when no time is left: 0.2 reads 0:01 and 59.5 becomes
    // 60, thus 1:00. Hours appear from 3600 on, and negative time reads as zero.
    struct Case {
        double s;
        const char* clock;
    } const cases[] = {{0, "0:00"},     {0.2, "0:01"},     {59.5, "1:00"},      {61, "1:01"},
                       {3599, "59:59"}, {3600, "1:00:00"}, {86399, "23:59:59"}, {-5, "0:00"}};
    for (const Case& c : cases) EXPECT_EQ(TimerText::Clock(c.s), c.clock) << c.s;
    // The second argument becomes the size tag around the tenths digit alone, the same markup the
    // rich text parser reads.
    EXPECT_EQ(TimerText::Tenths(29.94, 40), "29.<size=40>9</size>");
    EXPECT_EQ(TimerText::Tenths(0.04, 40), "0.<size=40>0</size>");
    EXPECT_EQ(TimerText::Tenths(30, 40), "30.<size=40>0</size>");
}

TEST_F(ControlsTest, ToggleFlipsOnATapAndTellsItsListener) {
    auto* t = world.canvas().add<Toggle>("OnSoundClicked");
    t->place({0.5f, 0.5f}, {0, 0}, {150, 80});
    std::vector<bool> heard;
    t->onValueChanged = [&heard](bool on) { heard.push_back(on); };
    tap(*t);
    EXPECT_TRUE(t->isOn());
    // The state flips with the tap itself, but the knob takes some frames to arrive at 1.
    steps(20);
    EXPECT_FLOAT_EQ(t->knob(), 1);
    // The second argument decides whether the listener is told. After this the toggle is off, so
    // the next tap turns it on and the listener has heard two trues and no false.
    t->SetIsOn(false, false);  // quiet change
    t->SetIsOn(false, true);   // no change, nothing to tell
    tap(*t);
    EXPECT_EQ(heard, (std::vector<bool>{true, true}));
    t->interactable = false;
    tap(*t);
    // Still on from the second tap; a toggle that is not interactable ignores this one.
    EXPECT_TRUE(t->isOn());
}

TEST_F(ControlsTest, BadgeHidesAtZeroAndCapsItsNumber) {
    auto* b = world.canvas().add<Badge>();
    // A new badge starts hidden, before any count is set.
    EXPECT_FALSE(b->activeSelf());
    b->SetCount(3);
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(b->count->text, "3");
    b->SetCount(140);
    EXPECT_EQ(b->count->text, "99+");
    b->SetCount(0);
    EXPECT_FALSE(b->activeSelf());
}

TEST_F(ControlsTest, ShieldSwallowsTapsForItsTimeInRealTime) {
    auto* button = world.canvas().add<Button>("Play");
    button->place({0.5f, 0.5f}, {0, 0}, {300, 120});
    int clicks = 0;
    button->addListener([&clicks] { ++clicks; });
    auto* shield = world.canvas().add<Shield>();
    // With game time stopped, a shield that counted scaled time would never come down.
    world.time.timeScale = 0;
    shield->RaiseFor(0.4f);
    tap(*button);
    EXPECT_EQ(clicks, 0);
    // 26 steps with the one inside tap, about 0.43 s, just over the shield's 0.4 s.
    steps(25);
    EXPECT_FALSE(shield->raised());
    tap(*button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ClickPunchSettlesAndSparesOtherAnimations) {
    auto* b = world.canvas().add<Button>("Play");
    b->place({0.5f, 0.5f}, {0, 0}, {300, 120});
    b->clickPunch = 0.1f;
    // The slide and the click punch animate the same button, so ending the punch must not stop
    // every tween on it.
    DOAnchorPos(*b, {0, 200}, 1.f);  // a slide of the button's own
    tap(*b);
    steps(5);
    EXPECT_GT(b->localScale().x, 1.01f);
    // 26 steps since the tap, about 0.43 s: the punch is over and the scale back at 1, while the
    // one-second slide has more than half its way to go.
    steps(20);
    EXPECT_FLOAT_EQ(b->localScale().x, 1);
    EXPECT_EQ(tweenCount(*b), 1) << "the slide still runs";
}

TEST(RichText, SizeTagsAndIconsMakeRuns) {
    const std::string diamond = icons::glyph(icons::Diamond);
    // A new run starts wherever the font or the size changes: the icon glyph, the text at the
    // default size, then the digit at 40.
    auto runs = richtext::parse(diamond + " 120.<size=40>5</size>");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].icon);
    EXPECT_EQ(runs[1].text, " 120.");
    EXPECT_EQ(runs[2].text, "5");
    EXPECT_EQ(runs[2].fontPx, 40);
    // plain drops valid tags and keeps the line break.
    EXPECT_EQ(richtext::plain("a<size=20>b</size>\nc"),
              "a"
              "b\nc");
    // Broken markup is plain text, a cut-off sequence one byte.
    EXPECT_EQ(richtext::plain("<size=x>1</size>"), "<size=x>1</size>");
    // 0xEF opens a three-byte UTF-8 sequence, but only two bytes are there; the remains still form
    // a single run.
    EXPECT_EQ(richtext::parse(std::string("\xEF\x80")).size(), 1u);
}

}  // namespace
