// The spin wheel: the daily allowance over a moved clock, spins paid by videos, the eased
// turn onto the drawn prize, the payout through the game bar and the pointer's physics.
#include <cmath>

#include "engine/Camera.h"
#include "progression/RewardTestSupport.h"
#include "progression/SpinWheel.h"
#include "progression/SpinWheelArrow.h"
#include "progression/SpinwheelTimeVerify.h"
#include "progression/StateSpinwheel.h"

namespace {
using namespace rewards_test;

// From a tap on the spin button to the button being back: the turn, the flashes, the pause
// after the payout and the speed-up.
constexpr const char* kSpinAndRecover = "wait 10";

StateSpinwheel& wheel(Rewards& g) {
    return g.popup<StateSpinwheel>("Spinwheel");
}
std::string buttonText(Rewards& g) {
    return g.in([&] { return wheel(g).spinButton->label->text; });
}
int spinsLeft(Rewards& g) {
    return g.dump()["wheel"]["spinsLeft"].get<int>();
}

TEST(SpinWheel, ThreeVideoSpinsADayAndTheFourthIsRefused) {
    Rewards g;
    g.run("clock set 2026-12-24T10:00:00Z\npopup Spinwheel\nwait 2.5");
    EXPECT_EQ(g.in([&] { return wheel(g).spinsLeftText->text; }), "(3/3)");
    for (int spin = 1; spin <= 3; ++spin) {
        ASSERT_TRUE(g.tappable("Spinwheel/OnSpinVideoClicked")) << spin;
        ASSERT_EQ(g.tap("Spinwheel/OnSpinVideoClicked"), "");
        g.run("wait 0.2");
        EXPECT_TRUE(g.dump()["wheel"]["spinning"].get<bool>());
        g.run(kSpinAndRecover);
        EXPECT_EQ(spinsLeft(g), 3 - spin);
        EXPECT_EQ(g.get("SpinCount"), std::to_string(spin));
    }
    EXPECT_EQ(g.ads->placements, std::vector<std::string>(3, "freeSpin"));
    EXPECT_EQ(g.get("completeSpin"), "3");
    // The fourth: the button is off, the countdown shows, and a press shows no video.
    EXPECT_FALSE(g.tappable("Spinwheel/OnSpinVideoClicked"));
    EXPECT_NE(buttonText(g).find("NEXT SPIN IN 13:59:59"), std::string::npos) << buttonText(g);
    g.in([&] { wheel(g).OnSpinVideoClicked(); });
    g.run(kSpinAndRecover);
    EXPECT_EQ(g.ads->shown, 3);
    EXPECT_EQ(g.bar->payments.size(), 3u);
    EXPECT_EQ(g.get("SpinCount"), "3");
}

// Press and release at the middle of the spin button, as a player's finger would, whatever
// the button's state.
void pressSpinButton(Rewards& g) {
    const engine::Vec2 c = g.in([&] { return wheel(g).spinButton->canvasRect().center(); });
    const std::string at =
        std::to_string(c.x) + " " + std::to_string(engine::Camera::kRefHeight - c.y);
    g.run("press " + at + "\nrelease " + at + "\nwait 0.1");
}

TEST(SpinWheel, TheButtonAlwaysShowsAndSaysWhyItCannotSpin) {
    Rewards g;
    g.ads->loaded = false;
    g.run("clock set 2026-12-24T23:54:00Z\npopup Spinwheel\nwait 0.6");
    auto shown = [&] {
        return g.in([&] {
            const StateSpinwheel& w = wheel(g);
            return w.spinButton->activeInHierarchy() && w.bottomPanel->groupAlpha == 1.f &&
                   w.spinButton->groupAlpha > 0.f;
        });
    };
    // No video yet: the button is there at once, says so, and a press shows nothing.
    EXPECT_TRUE(shown());
    EXPECT_EQ(buttonText(g), "VIDEO LOADING\u2026");
    EXPECT_FALSE(g.tappable("Spinwheel/OnSpinVideoClicked"));
    pressSpinButton(g);
    EXPECT_EQ(g.ads->shown, 0);
    EXPECT_FALSE(g.dump()["wheel"]["spinning"].get<bool>());
    // Loaded: it spins; through the spin it stays, off, with what is left of the day.
    g.ads->loaded = true;
    g.run("wait 0.05");
    EXPECT_NE(buttonText(g).find("SPIN"), std::string::npos);
    ASSERT_TRUE(g.tappable("Spinwheel/OnSpinVideoClicked"));
    pressSpinButton(g);
    g.run("wait 0.5");
    ASSERT_TRUE(g.dump()["wheel"]["spinning"].get<bool>());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(shown()) << i;
        EXPECT_EQ(buttonText(g), "2 SPINS LEFT TODAY") << i;
        EXPECT_EQ(g.in([&] { return wheel(g).spinsLeftText->text; }), "(2/3)");
        EXPECT_FALSE(g.tappable("Spinwheel/OnSpinVideoClicked"));
        g.run("wait 1");
    }
    EXPECT_EQ(g.ads->shown, 1);
    // Paid: it can spin again at once.
    g.run("wait 1.5");
    EXPECT_EQ(g.bar->payments.size(), 1u);
    EXPECT_TRUE(g.tappable("Spinwheel/OnSpinVideoClicked"));
    // The day's last spins spent: a countdown to the end of the day, and a press does nothing.
    g.in([] {
        for (int i = 0; i < 2; ++i) SpinwheelTimeVerify::OnSpin();
    });
    g.run("wait 0.1");
    EXPECT_TRUE(shown());
    EXPECT_NE(buttonText(g).find("NEXT SPIN IN 5:5"), std::string::npos) << buttonText(g);
    pressSpinButton(g);
    g.run("wait 2");
    EXPECT_EQ(g.ads->shown, 1);
    EXPECT_EQ(g.bar->payments.size(), 1u);
}

TEST(SpinWheel, TheCountRollsOverWithTheUtcDay) {
    struct Case {
        const char* name;
        int spins;
        const char* later;  // the clock when asked again
        int left;
    } const cases[] = {
        {"a new day gives three again", 3, "2026-12-25T00:00:01Z", 3},
        {"two spins yesterday, the game left open", 2, "2026-12-25T00:00:01Z", 3},
        {"later the same day", 2, "2026-12-24T23:59:00Z", 1},
        {"a clock set back", 3, "2026-12-23T12:00:00Z", 0},
    };
    for (const Case& c : cases) {
        Rewards g;
        g.run("clock set 2026-12-24T10:00:00Z\nwait 0.1");
        g.in([&] {
            for (int i = 0; i < c.spins; ++i) SpinwheelTimeVerify::OnSpin();
        });
        g.run(std::string("clock set ") + c.later + "\nwait 0.1");
        EXPECT_EQ(spinsLeft(g), c.left) << c.name;
    }
    // Spent yesterday, started today: the start-up step clears the count.
    const std::string dir = testing::TempDir() + "zorbly-wheel-restart";
    std::filesystem::remove_all(dir);
    {
        Rewards g("", 7, dir);
        g.run("clock set 2026-12-24T10:00:00Z\nwait 0.1");
        g.in([] {
            for (int i = 0; i < 3; ++i) SpinwheelTimeVerify::OnSpin();
        });
        EXPECT_EQ(spinsLeft(g), 0);
    }
    {
        Rewards g("", 7, dir);
        g.run("clock set 2026-12-25T08:00:00Z");
        g.in([] { SpinwheelTimeVerify::UpdateTimeToNextSpin(); });
        EXPECT_EQ(spinsLeft(g), 3);
    }
    std::filesystem::remove_all(dir);
}

TEST(SpinWheel, TheCountdownEndingWithTheScreenOpenGivesThreeSpins) {
    Rewards g;
    g.run("clock set 2026-12-24T23:59:50Z\nwait 0.1");
    g.in([] {
        for (int i = 0; i < 3; ++i) SpinwheelTimeVerify::OnSpin();
    });
    g.run("popup Spinwheel\nwait 2.5");
    EXPECT_FALSE(g.tappable("Spinwheel/OnSpinVideoClicked"));
    g.run("clock advance 10\nwait 0.05");
    EXPECT_EQ(spinsLeft(g), 3);
    EXPECT_TRUE(g.tappable("Spinwheel/OnSpinVideoClicked"));
    EXPECT_EQ(g.in([&] { return wheel(g).spinsLeftText->text; }), "(3/3)");
}

TEST(SpinWheel, AVideoClosedEarlyGivesNothing) {
    Rewards g;
    g.ads->watched = false;
    g.run("clock set 2026-12-24T10:00:00Z\npopup Spinwheel\nwait 2.5");
    ASSERT_EQ(g.tap("Spinwheel/OnSpinVideoClicked"), "");
    g.run(kSpinAndRecover);
    EXPECT_EQ(g.ads->shown, 1);
    EXPECT_TRUE(g.bar->payments.empty());
    EXPECT_EQ(g.quests->spins, 0);
    EXPECT_EQ(g.get("SpinCount"), "null");
    EXPECT_EQ(g.get("completeSpin"), "null");
    EXPECT_FALSE(g.dump()["wheel"]["spinning"].get<bool>());
    EXPECT_EQ(spinsLeft(g), 3);
    EXPECT_TRUE(g.tappable("Spinwheel/OnSpinVideoClicked"));
}

TEST(SpinWheel, EachPrizeIsPaidOnceThroughTheGameBar) {
    const Payment expected[] = {{"diamond", 50}, {"hammer", 1}, {"diamond", 100}, {"spanner", 1},
                                {"diamond", 20}, {"hammer", 2}, {"diamond", 300}, {"spanner", 2}};
    Rewards g("setting freeHammer int 0\nsetting freeSpanner int 0");
    g.run("clock set 2026-12-24T10:00:00Z\npopup Spinwheel\nwait 2.5");
    for (int k = 0; k < SpinWheel::PRIZE_COUNT; ++k) {
        g.in([&] {
            StateSpinwheel& w = wheel(g);
            w.OnStartSpin();
            w.spinWheel->SpinToIndex(
                k, [&w](int i, bool vip) { w.OnFinishSpin(i, vip); }, false);
        });
        g.run("wait 7");
        ASSERT_EQ(g.bar->payments.size(), static_cast<size_t>(k + 1));
        EXPECT_EQ(g.bar->payments.back(), expected[k]) << k;
        EXPECT_EQ(g.dump()["wheel"]["prize"], k);
    }
    EXPECT_EQ(g.quests->spins, SpinWheel::PRIZE_COUNT);
    EXPECT_EQ(g.get("diamond"), "470");
    EXPECT_EQ(g.get("freeHammer"), "3");
    EXPECT_EQ(g.get("freeSpanner"), "3");
}

TEST(SpinWheel, DrawsFollowTheChances) {
    struct Case {
        float r;
        int prize;
    } const cases[] = {{0.f, 0},
                       {0.1999f, 0},
                       {0.2001f, 1},
                       {0.91f, 6},
                       {0.9999f, 7},
                       // a draw past the chances still lands on a prize
                       {1.5f, 7}};
    for (const Case& c : cases) EXPECT_EQ(StateSpinwheel::DrawPrize(c.r), c.prize) << c.r;
}

// One paid spin, watched frame by frame: the wheel angle and the pointer's swing.
struct Turn {
    int prize = -1;
    float endAngle = 0;
    std::vector<float> travelled;  // unwrapped degrees since the spin began, per frame
    float minSwing = 0, maxSwing = 0, restSwing = 0;
    int knocks = 0;
};

Turn watchSpin(uint64_t seed, bool withPointer) {
    Rewards g("", seed);
    g.run("clock set 2026-12-24T10:00:00Z\npopup Spinwheel\nwait 2.5");
    StateSpinwheel& w = wheel(g);
    if (!withPointer) g.in([&] { w.arrow->setActive(false); });
    Turn t;
    float last = g.in([&] { return w.spinWheel->Angle(); });
    float sum = 0;
    const int knocksBefore = g.in([&] { return w.arrow->Knocks(); });
    EXPECT_EQ(g.tap("Spinwheel/OnSpinVideoClicked"), "");
    g.frames(static_cast<int>(SpinWheel::SPIN_DURATION * 60) + 20, [&] {
        float a = w.spinWheel->Angle();
        float d = std::fmod(a - last + 540.f, 360.f) - 180.f;
        sum += d;
        last = a;
        t.travelled.push_back(sum);
        t.minSwing = std::min(t.minSwing, w.arrow->SwingDegrees());
        t.maxSwing = std::max(t.maxSwing, w.arrow->SwingDegrees());
    });
    g.run("wait 2");
    t.prize = g.dump()["wheel"]["prize"].get<int>();
    t.endAngle = g.in([&] { return w.spinWheel->Angle(); });
    t.knocks = g.in([&] { return w.arrow->Knocks(); }) - knocksBefore;
    t.restSwing = g.in([&] { return w.arrow->SwingDegrees(); });
    return t;
}

TEST(SpinWheel, TheEasedTurnStopsOnTheDrawnPrize) {
    for (uint64_t seed : {7u, 8u, 9u}) {
        const Turn t = watchSpin(seed, true);
        ASSERT_GE(t.prize, 0);
        // The prize under the pointer at the top: prize k stands k sectors clockwise.
        EXPECT_NEAR(std::fmod(t.endAngle - 45.f * t.prize + 720.f, 360.f), 0, 0.01) << seed;
        const float total = t.travelled.back();
        EXPECT_GE(total, 360) << seed;
        EXPECT_LT(total, 1080) << seed;
        for (size_t i = 1; i < t.travelled.size(); ++i)
            ASSERT_GE(t.travelled[i], t.travelled[i - 1]) << "the wheel turned back, " << seed;
        // Eased: the first second covers far more than the last one.
        const float first = t.travelled[60], last = total - t.travelled[t.travelled.size() - 80];
        EXPECT_GT(first, 8 * last) << seed;
        // A seed gives the same prize again, and the pointer has no say in it.
        EXPECT_EQ(watchSpin(seed, true).prize, t.prize) << seed;
        EXPECT_EQ(watchSpin(seed, false).prize, t.prize) << seed;
    }
}

TEST(SpinWheel, ThePegsKnockThePointerAsTheyPass) {
    const Turn t = watchSpin(7, true);
    // Every peg passes the pointer at least once in a whole turn.
    EXPECT_GE(t.knocks, SpinWheel::PRIZE_COUNT);
    EXPECT_LT(t.minSwing, -10);
    EXPECT_GE(t.minSwing, -SpinWheelArrow::MAX_SWING_DEGREES - 1);
    EXPECT_LE(t.maxSwing, 0.5f);
    // The wheel stops with the pointer between two pegs: it hangs straight again.
    EXPECT_NEAR(t.restSwing, 0, 1);
}

TEST(SpinWheel, ASlowWheelKnocksOncePerPeg) {
    Rewards g;
    g.run("popup Spinwheel\nwait 2.5");
    StateSpinwheel& w = wheel(g);
    const int before = g.in([&] { return w.arrow->Knocks(); });
    float last = g.in([&] { return w.spinWheel->Angle(); }), turned = 0;
    g.frames(60 * 12, [&] {
        turned += std::fmod(w.spinWheel->Angle() - last + 360.f, 360.f);
        last = w.spinWheel->Angle();
    });
    // The pointer leaning on a passing peg bounces on it; that must not count (or click) again.
    const int pegs = static_cast<int>(turned / 45.f);
    EXPECT_GE(pegs, 8);
    EXPECT_NEAR(g.in([&] { return w.arrow->Knocks(); }) - before, pegs, 1);
}

TEST(SpinWheel, ClosingWaitsForTheSpinAndOpeningStampsTheDay) {
    Rewards g;
    g.run("clock set 2026-12-24T10:00:00Z\npopup Spinwheel\nwait 2.5");
    EXPECT_NE(g.get("AutoShowSpinWheel"), "null");
    ASSERT_EQ(g.tap("Spinwheel/OnSpinVideoClicked"), "");
    g.run("wait 1");
    g.in([&] { wheel(g).OnCloseClicked(); });
    g.run("wait 1");
    EXPECT_EQ(g.showing(), std::vector<std::string>{"Spinwheel"});
    g.run("wait 5");
    g.in([&] { wheel(g).OnCloseClicked(); });
    g.run("wait 1");
    EXPECT_TRUE(g.showing().empty());
    EXPECT_EQ(g.bar->payments.size(), 1u);
}

}  // namespace
