// The piggy bank: its cap, the ready threshold and its one stamp, the five-day countdown, the
// emptying when the popup is left after it, and the buttons that show it.
#include "engine/NodeTweens.h"
#include "progression/PiggyBankController.h"
#include "progression/RewardTestSupport.h"
#include "progression/StatePiggyBank.h"
#include "screens/ButtonPiggyBank.h"
#include "screens/StateHome.h"

namespace {
using namespace rewards_test;

// Gives "null" while no ready moment is stored, which is how the tests below tell an unstamped
// bank from a stamped one.
std::string stampOf(Rewards& g) {
    return g.get(PiggyBankController::KEY_CAN_BUY);
}
// Home has to be open before this is called, because the popup lookup is dereferenced straight
// away.
ButtonPiggyBank& homeButton(Rewards& g) {
    return *g.popup<StateHome>("Home").PiggyBank;
}
// Appends the name of each active group, so two groups showing at once would run together, as in
// "CanNotBuyCanBuy 1500/2000", and fail the comparison instead of going unnoticed.
std::string groupShown(Rewards& g) {
    ButtonPiggyBank& b = homeButton(g);
    return g.in([&] {
        std::string s;
        if (b.CanNotBuy->activeSelf()) s += "CanNotBuy";
        if (b.CanBuy->activeSelf()) s += "CanBuy";
        if (b.Full->activeSelf()) s += "Full";
        return s + " " + b.progressText->text;
    });
}

TEST(PiggyBank, FillsToItsCapAndStampsTheReadyMomentOnce) {
    // Ten short of the 1500 threshold, so the first deposit of 50 crosses it and writes the stamp.
    Rewards g("setting PiggyBankProgress int 1490");
    g.run("clock set 2026-12-24T10:00:00Z");
    g.in([] { PiggyBankController::IncreaseProgress(50); });
    EXPECT_EQ(g.get("PiggyBankProgress"), "1540");
    const std::string stamp = stampOf(g);
    EXPECT_NE(stamp, "null");
    // An hour has to pass before the next deposit: with the clock unmoved, a stamp written again
    // could equal the first one and the comparison would prove nothing.
    g.run("clock advance 3600");
    g.in([] { PiggyBankController::IncreaseProgress(100); });
    EXPECT_EQ(g.get("PiggyBankProgress"), "1640");
    EXPECT_EQ(stampOf(g), stamp);
    // 1640 + 1000 would be 2640; the bank stops at its cap of 2000.
    g.in([] { PiggyBankController::IncreaseProgress(1000); });
    EXPECT_EQ(g.get("PiggyBankProgress"), "2000");
    EXPECT_TRUE(g.in([] { return PiggyBankController::IsFull(); }));
    EXPECT_EQ(g.dump()["piggy"]["amount"], 2000);
    // Below the threshold nothing is stamped; nothing is taken out by a negative amount.
    Rewards low("setting PiggyBankProgress int 1000");
    // 1000 + 499 = 1499, one short of ready.
    low.in([] { PiggyBankController::IncreaseProgress(499); });
    low.in([] { PiggyBankController::IncreaseProgress(-400); });
    EXPECT_EQ(low.get("PiggyBankProgress"), "1499");
    EXPECT_EQ(stampOf(low), "null");
    EXPECT_FALSE(low.dump()["piggy"]["ready"].get<bool>());
}

// The cases sit on both sides of each switch: 1499 and 1500 for ready, 1999 and 2000 for full.
TEST(PiggyBank, TheButtonsShowTheFillAndGlowWhileReady) {
    struct Case {
        int progress;
        const char* shown;
    } const cases[] = {{0, "CanNotBuy 0/2000"},
                       {1499, "CanNotBuy 1499/2000"},
                       {1500, "CanBuy 1500/2000"},
                       {1999, "CanBuy 1999/2000"},
                       {2000, "Full 2000/2000"}};
    for (const Case& c : cases) {
        Rewards g("setting PiggyBankProgress int " + std::to_string(c.progress));
        g.run("popup Home\nwait 0.5");
        EXPECT_EQ(groupShown(g), c.shown) << c.progress;
    }
    // The glow breathes; asking the button again while ready does not start it over.
    Rewards g("setting PiggyBankProgress int 1600");
    g.run("popup Home\nwait 0.1");
    ButtonPiggyBank& b = homeButton(g);
    // Steps about a frame at a time until the glow is visibly under way; the limit of 240 steps,
    // about four seconds, ends the loop if it never starts.
    for (int i = 0; i < 240 && g.in([&] { return b.CanBuyAddictive->color.a; }) < 0.05f; ++i)
        g.run("wait 0.0167");
    const float glowing = g.in([&] { return b.CanBuyAddictive->color.a; });
    ASSERT_GE(glowing, 0.05f);
    // No frame passes between the two readings, so the alpha can be compared exactly: a change
    // could come only from this call.
    g.in([&] { b.UpdateProgress(); });
    EXPECT_EQ(g.in([&] { return b.CanBuyAddictive->color.a; }), glowing);
    float brightest = 0;
    // Samples three seconds of frames, since one reading could miss the peak of 0.15.
    g.frames(180, [&] { brightest = std::max(brightest, b.CanBuyAddictive->color.a); });
    EXPECT_NEAR(brightest, 0.15f, 0.01f);
}

TEST(PiggyBank, LeavingThePopupAfterTheCountdownEmptiesIt) {
    struct Case {
        const char* after;  // since the bank became ready
        bool emptied;
    } const cases[] = {
        {"clock advance 345600", false},  // four days
        {"clock advance 432001", true},   // five days and a second
    };
    for (const Case& c : cases) {
        Rewards g("setting PiggyBankProgress int 1400");
        g.run("clock set 2026-12-24T10:00:00Z");
        // 1400 + 200 crosses 1500 here, so the five days (432000 seconds) count from the clock set
        // just above.
        g.in([] { PiggyBankController::IncreaseProgress(200); });
        g.run(c.after);
        g.run("popup Home\nwait 0.5\npopup PiggyBank\nwait 0.5");
        g.run("tap PiggyBank/OnCloseClicked\nwait 0.5");
        // An emptied bank has no stored progress at all, hence "null" and not "0".
        EXPECT_EQ(g.get("PiggyBankProgress"), c.emptied ? "null" : "1600") << c.after;
        EXPECT_EQ(stampOf(g) == "null", c.emptied) << c.after;
        // Home was opened while the bank still held 1600, so its button must be refreshed when the
        // popup closes to read 0/2000.
        EXPECT_EQ(groupShown(g), c.emptied ? "CanNotBuy 0/2000" : "CanBuy 1600/2000") << c.after;
    }
}

TEST(PiggyBank, TheCountdownShowsDaysHoursMinutesAndSeconds) {
    Rewards g("setting PiggyBankProgress int 1600");
    g.run("clock set 2026-12-24T10:00:00Z");
    // The preset stores 1600 without a deposit, so this call starts the countdown; it must come
    // before the clock advances, or the 3906 seconds would not count.
    g.in([] { PiggyBankController::CheckPiggyBankCanBuyAndStartTick(); });
    g.run("clock advance 3906\npopup PiggyBank\nwait 0.5");
    auto& popup = g.popup<StatePiggyBank>("PiggyBank");
    // 432000 - 3906 = 428094 seconds, which is 4 days, 22 hours, 54 minutes and 54 seconds.
    EXPECT_EQ(g.in([&] { return popup.countdownText->text; }), "4:22:54:54");
    EXPECT_EQ(g.dump()["piggy"]["secondsLeft"], 4 * 86400 + 22 * 3600 + 54 * 60 + 54);
    g.run("clock advance 1\nwait 0.1");
    EXPECT_EQ(g.in([&] { return popup.countdownText->text; }), "4:22:54:53");
    // Past the moment it stays at nothing left until the player leaves.
    g.run("clock advance 500000\nwait 0.1");
    // Over 500000 seconds have gone by, more than the 432000 allowed, yet the text stops at zero,
    // its fields unpadded, and the diamonds remain.
    EXPECT_EQ(g.in([&] { return popup.countdownText->text; }), "0:0:0:0");
    EXPECT_EQ(g.get("PiggyBankProgress"), "1600");
}

TEST(PiggyBank, AReadyBankKeepsItsDiamondsUntilThePopupIsLeft) {
    Rewards g("setting PiggyBankProgress int 1400");
    g.run("clock set 2026-12-24T10:00:00Z");
    g.in([] { PiggyBankController::IncreaseProgress(100); });
    g.run("clock advance 2592000\nwait 0.5");  // thirty days, never opened
    EXPECT_EQ(g.get("PiggyBankProgress"), "1500");
    // A ready bank whose stamp is missing or damaged counts from when it is next opened.
    Rewards damaged("setting PiggyBankProgress int 1800\nsetting PiggyBankCanBuy text not-a-time");
    damaged.run("clock set 2026-12-24T10:00:00Z\npopup PiggyBank\nwait 0.5");
    damaged.run("tap PiggyBank/OnCloseClicked\nwait 0.5");
    // The close finds a countdown that has only just begun, so nothing is emptied and the full
    // five days are still left.
    EXPECT_EQ(damaged.get("PiggyBankProgress"), "1800");
    EXPECT_EQ(damaged.dump()["piggy"]["secondsLeft"], 5 * 86400);
}

}  // namespace
