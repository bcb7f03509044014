#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "analytics/RemoteConfigManager.h"
#include "engine/Log.h"
#include "platform/SettingsStore.h"

using namespace screens_test;

TEST_F(ScreensTest, PauseButtonFollowsThePopupList) {
    struct Case {
        std::vector<std::string> steps;  // popup names, "close" or "closeall"
        bool buttonShowing;
        bool closePicture;
    } const cases[] = {
        // Over any popup the bar's button hides: the card's own close is the one close.
        {{"Home"}, false, false},
        {{"Home", "ChooseMode"}, false, true},
        {{"Home", "ChooseMode", "close"}, false, true},
        {{"Home", "close"}, true, false},
        {{"Pause"}, false, true},
        {{"Pause", "close"}, true, false},
        {{"Home", "ChooseMode", "Record", "close"}, false, true},
        {{"Home", "ChooseMode", "close", "close"}, true, false},
        {{"Home", "closeall"}, true, false},
        {{"Home", "ChooseMode", "closeall"}, true, false},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& step : c.steps) {
            trace += step + " ";
            if (step == "close")
                sm.ExitPopUp();
            else if (step == "closeall")
                sm.ExitPopUpAll();
            else
                sm.LoadPopup(step);
            run(0.5f);
        }
        EXPECT_EQ(bar.pauseInteractable, c.buttonShowing) << trace;
        EXPECT_EQ(bar.closePicture, c.closePicture) << trace;
        EXPECT_EQ(bar.scoreShown, sm.ShowingPopups().empty() ? 1 : 0) << trace;
        sm.ExitPopUpAll();
        run(0.5f);
        ASSERT_TRUE(sm.ShowingPopups().empty());
    }
}

// The second load comes before any frame has run, so the refusal can't depend on the first opening
// having finished. A popup lies over the state without replacing it, which is why the current
// state is still Game.
TEST_F(ScreensTest, SameNameOpensOnce) {
    EXPECT_TRUE(sm.LoadPopup("Pause"));
    EXPECT_FALSE(sm.LoadPopup("Pause"));
    EXPECT_EQ(showing(), std::vector<std::string>{"Pause"});
    EXPECT_EQ(popup("Pause")->enters, 1);
    EXPECT_EQ(sm.CurrentPopupName(), "Pause");
    EXPECT_EQ(sm.CurrentStateName(), "Game");
}

// The name has to be resolved before anything else happens. If the shield, the busy flag or the
// pause were set first, a failed load would leave the game blocked with no popup to close.
TEST_F(ScreensTest, UnknownNameIsLoggedAndChangesNothing) {
    engine::LogCapture log;
    EXPECT_FALSE(sm.LoadPopup("Nowhere"));
    EXPECT_TRUE(log.contains("Nowhere"));
    EXPECT_TRUE(sm.ShowingPopups().empty());
    EXPECT_FALSE(sm.isBusy);
    EXPECT_FALSE(sm.IsShieldEnabled());
    EXPECT_TRUE(sm.isInGame);
    EXPECT_FALSE(play.paused);
}

TEST_F(ScreensTest, ClosingWithNothingShowingWarns) {
    for (bool all : {false, true}) {
        engine::LogCapture log;
        all ? sm.ExitPopUpAll() : sm.ExitPopUp();
        EXPECT_TRUE(log.contains("NO CURRENT POP-UP")) << all;
        EXPECT_FALSE(sm.IsShieldEnabled()) << all;
        EXPECT_TRUE(sm.isInGame) << all;
    }
}

// The shield, the slides and the fades run on real time, so a stopped game clock changes
// nothing about them.
class ScreensTimingTest : public ScreensTest, public ::testing::WithParamInterface<float> {};

TEST_P(ScreensTimingTest, ShieldSlidesAndFadesRunOnRealTime) {
    // At scale 0 anything counted in game time would never finish, so the same checks passing for
    // both values show that real time is used.
    world.time.timeScale = GetParam();
    TestPopup* home = popup("Home");
    TestPopup* pause = popup("Pause");

    sm.LoadPopup("Home");
    EXPECT_TRUE(sm.isBusy);
    EXPECT_TRUE(sm.IsShieldEnabled());
    EXPECT_FALSE(sm.isInGame);
    EXPECT_TRUE(play.paused);
    EXPECT_FALSE(sm.IsAtRest());
    // 21 frames: the slide and fade have ended but the shield is still up. The 6 frames that
    // follow bring the total to 27, by which time it is down.
    run(0.35f);
    EXPECT_TRUE(sm.isBusy);
    EXPECT_TRUE(sm.IsShieldEnabled());
    EXPECT_EQ(home->arrivals, 1);
    EXPECT_EQ(home->moveablePanel->anchorMin, home->homeAnchorMin());
    EXPECT_EQ(home->moveablePanel->anchorMax, home->homeAnchorMax());
    EXPECT_FLOAT_EQ(home->background->color.a, home->alpha);
    run(0.1f);
    EXPECT_FALSE(sm.isBusy);
    EXPECT_FALSE(sm.IsShieldEnabled());
    EXPECT_TRUE(sm.IsAtRest());

    // Close a popup that is not the last, so the game screen does not restart the clock.
    sm.LoadPopup("Pause");
    run(0.5f);
    sm.ExitPopUp();
    EXPECT_TRUE(sm.IsShieldEnabled());
    // The popup leaves the list at once, while its canvas stays enabled until the fade is over.
    EXPECT_EQ(showing(), std::vector<std::string>{"Home"});
    EXPECT_EQ(pause->exits, 1);
    run(0.35f);
    EXPECT_TRUE(sm.IsShieldEnabled());
    EXPECT_TRUE(pause->canvasEnabled());
    // The panel leaves by moving its anchors one whole unit in y from home, so opening again has
    // to bring them back.
    EXPECT_EQ(pause->moveablePanel->anchorMin, pause->homeAnchorMin() + engine::Vec2(0, 1));
    run(0.08f);  // 0.43 s: shield released, background still fading
    EXPECT_FALSE(sm.IsShieldEnabled());
    EXPECT_TRUE(pause->canvasEnabled());
    EXPECT_EQ(pause->completes, 0);
    // 21 + 5 + 4 = 30 frames since the close. The canvas goes off and OnCompleteExit runs between
    // frames 26 and 30, after the shield has been released.
    run(0.07f);
    EXPECT_FALSE(pause->canvasEnabled());
    EXPECT_EQ(pause->completes, 1);
    EXPECT_FLOAT_EQ(pause->background->color.a, 0.f);
    EXPECT_TRUE(sm.IsAtRest());
    EXPECT_FLOAT_EQ(world.time.timeScale, GetParam());
}

INSTANTIATE_TEST_SUITE_P(TimeScales, ScreensTimingTest, ::testing::Values(1.f, 0.f));

// No frame runs between the close and the checks: the game is re-entered inside ExitPopUp, without
// waiting for the popup to fade. Re-entry also sets the time scale back to 1.
TEST_F(ScreensTest, ClosingTheLastPopupReentersTheGame) {
    StateGame* game = sm.stateGame;
    sm.LoadPopup("Pause");
    world.time.timeScale = 0;  // as the bar's pause button does
    run(0.5f);
    EXPECT_TRUE(play.paused);
    sm.ExitPopUp();
    EXPECT_FALSE(play.paused);
    EXPECT_TRUE(sm.isInGame);
    EXPECT_FLOAT_EQ(world.time.timeScale, 1.f);
    EXPECT_TRUE(game->IsTouchActive());
    EXPECT_TRUE(sm.ShowingPopups().empty());
}

TEST_F(ScreensTest, CloseAllFinishesWhileTheGameClockStands) {
    sm.LoadPopup("Home");
    sm.LoadPopup("ChooseMode");
    run(0.5f);
    world.time.timeScale = 0;
    sm.ExitPopUpAll();
    // Only the top popup gets an exit animation and OnExit. Those beneath it are hidden
    // immediately without the hook, so cleanup placed in OnExit does not run for them here.
    EXPECT_FALSE(popup("Home")->canvasEnabled());
    EXPECT_TRUE(popup("ChooseMode")->canvasEnabled());
    EXPECT_EQ(popup("ChooseMode")->exits, 1);
    EXPECT_EQ(popup("Home")->exits, 0);
    run(0.5f);
    EXPECT_TRUE(sm.ShowingPopups().empty());
    EXPECT_FALSE(popup("ChooseMode")->canvasEnabled());
    EXPECT_FALSE(sm.IsShieldEnabled());
    EXPECT_TRUE(sm.isInGame);
    EXPECT_FALSE(play.paused);
    EXPECT_FLOAT_EQ(world.time.timeScale, 1.f);
}

// Pause opens while the close-all is still under way. Whatever that close finishes later must
// neither hide the new popup nor resume play beneath it.
TEST_F(ScreensTest, PopupOpenedDuringCloseAllStays) {
    sm.LoadPopup("Home");
    run(0.5f);
    sm.ExitPopUpAll();
    sm.LoadPopup("Pause");
    run(0.5f);
    EXPECT_EQ(showing(), std::vector<std::string>{"Pause"});
    EXPECT_TRUE(popup("Pause")->canvasEnabled());
    EXPECT_FALSE(sm.isInGame);
    EXPECT_TRUE(play.paused);
}

TEST_F(ScreensTest, ReopenedWhileFadingOutStaysVisible) {
    TestPopup* pause = popup("Pause");
    sm.LoadPopup("Pause");
    run(0.5f);
    sm.ExitPopUp();
    // 12 frames in, the exit is still running. Reopening has to cancel it, or its end would
    // disable the canvas of a popup that is showing again; the full second afterwards gives a
    // leftover completion time to show up.
    run(0.2f);
    sm.LoadPopup("Pause");
    run(1.f);
    EXPECT_TRUE(pause->canvasEnabled());
    EXPECT_TRUE(pause->isShowing);
    EXPECT_EQ(pause->completes, 0);
    EXPECT_EQ(pause->moveablePanel->anchorMin, pause->homeAnchorMin());
    EXPECT_FLOAT_EQ(pause->background->color.a, pause->alpha);
}

TEST_F(ScreensTest, TouchesReachTheBoardOnlyWithoutPopupOrShield) {
    int downs = 0, ups = 0;
    sm.stateGame->touchSurface()->onPointerDown = [&] { ++downs; };
    sm.stateGame->touchSurface()->onPointerUp = [&] { ++ups; };
    auto tap = [&] {
        world.input.push(engine::PointerEventType::Down, {540, 900});
        world.input.push(engine::PointerEventType::Up, {540, 900});
        world.step(kFrame);
    };
    tap();
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    sm.LoadPopup("Pause");
    run(0.5f);
    tap();  // the popup's background lies over the board
    EXPECT_EQ(downs, 1);

    sm.ExitPopUp();
    // The list is already empty and the game re-entered at this point, so neither of those can be
    // what stops the tap.
    tap();  // the shield is up while the panel leaves
    EXPECT_EQ(downs, 1);
    run(0.5f);
    tap();
    EXPECT_EQ(downs, 2);
}

// The back key is the top popup's close; home, which has none, stays.
TEST_F(ScreensTest, BackKeyIsTheTopPopupsClose) {
    sm.LoadPopup("Home");
    sm.LoadPopup("Pause");
    run(0.5f);
    sm.HandleBackKey();
    run(0.5f);
    EXPECT_EQ(popup("Pause")->closes, 1);
    EXPECT_EQ(showing(), std::vector<std::string>{"Home"});
    sm.HandleBackKey();
    run(0.5f);
    EXPECT_EQ(showing(), std::vector<std::string>{"Home"});
    EXPECT_EQ(popup("Pause")->keyBacks + popup("Home")->keyBacks, 0);
}

// Growth is 2 seconds times the scale, so 0.5 gives 1, and it is 0 while the tutorial is
// unfinished. Differences are compared because the clocks need not start at zero.
TEST_F(ScreensTest, ClocksRunOnGameTimeAfterTheTutorial) {
    struct Case {
        bool tutorialFinished;
        float timeScale;
        float growth;
    } const cases[] = {{true, 1.f, 2.f}, {true, 0.f, 0.f}, {false, 1.f, 0.f}, {true, 0.5f, 1.f}};
    for (const auto& c : cases) {
        sm.ResetRatingTime();
        sm.SetDurationFromAdBreak(0);
        play.tutorialFinished = c.tutorialFinished;
        world.time.timeScale = c.timeScale;
        float ad = sm.DurationFromAdBreak(), rating = sm.DurationFromRating();
        run(2.f);
        EXPECT_NEAR(sm.DurationFromAdBreak() - ad, c.growth, 1e-3) << c.timeScale;
        EXPECT_NEAR(sm.DurationFromRating() - rating, c.growth, 1e-3) << c.timeScale;
    }
}

// The clock starts full, at the cooldown itself, and a reset empties it. A stored "rate" of 1
// blocks the prompt however full the clock is.
TEST_F(ScreensTest, RatingClock) {
    auto& remote = RemoteConfigManager::instance();
    EXPECT_FLOAT_EQ(sm.DurationFromRating(), remote.ratingCooldownTime);
    EXPECT_TRUE(sm.CanShowRating());  // the first check may pass at once
    platform::settings().set("rate", 1);
    EXPECT_FALSE(sm.CanShowRating());
    platform::settings().set("rate", 0);
    sm.ResetRatingTime();
    EXPECT_FALSE(sm.CanShowRating());
    remote.ratingCooldownTime = 1.f;
    run(1.1f);
    EXPECT_TRUE(sm.CanShowRating());
}

TEST_F(ScreensTest, AdBreakClock) {
    auto& remote = RemoteConfigManager::instance();
    remote.adBreakCooldownTime = 60;
    // The comparison is strict: a clock of exactly 60 is not enough with a cooldown of 60, and a
    // long rest refuses even 60.5.
    struct Case {
        float clock;
        bool longRest;
        bool canShow;
    } const cases[] = {{60.f, false, false}, {60.5f, false, true}, {60.5f, true, false}};
    for (const auto& c : cases) {
        sm.SetDurationFromAdBreak(c.clock);
        play.longRest = c.longRest;
        EXPECT_EQ(sm.CanShowAdBreak(), c.canShow) << c.clock << " " << c.longRest;
    }
    sm.ResetAdBreakTime();
    EXPECT_EQ(sm.DurationFromAdBreak(), 0.f);
    // Exactly one drop in the whole test, so setting the clock or asking CanShowAdBreak causes
    // none.
    EXPECT_EQ(play.drops, 1);
}

// The clock is capped at the cooldown minus 20, leaving at least 20 seconds before a break: 55 of
// 60 becomes 40, while 30 is already below the cap and stays. The prepared break is dropped even
// when the clock does not move.
TEST_F(ScreensTest, BoosterUsePushesTheAdBreakAway) {
    struct Case {
        float cooldown, clock, after;
    } const cases[] = {{60, 55, 40}, {60, 30, 30}, {300, 290, 280}, {300, 0, 0}};
    for (const auto& c : cases) {
        RemoteConfigManager::instance().adBreakCooldownTime = c.cooldown;
        sm.SetDurationFromAdBreak(c.clock);
        int before = play.drops;
        sm.AfterUseBooster();
        EXPECT_FLOAT_EQ(sm.DurationFromAdBreak(), c.after) << c.cooldown << " " << c.clock;
        EXPECT_EQ(play.drops, before + 1);
    }
}

TEST_F(ScreensTest, AdBreakOpensOnlyWithAnInterstitial) {
    add("AdBreak");
    sm.CheckAndShowAdBreak();  // no ad manager yet: nothing to show
    EXPECT_TRUE(sm.ShowingPopups().empty());
    EXPECT_FALSE(sm.IsShieldEnabled());

    ads.interstitial = true;
    sm.CheckAndShowAdBreak();
    EXPECT_EQ(showing(), std::vector<std::string>{"AdBreak"});
    run(0.5f);
    EXPECT_FALSE(sm.IsShieldEnabled());
}

// The fixture registers no AdBreak popup, so the load inside fails and the shield must not remain
// up.
TEST_F(ScreensTest, AdBreakWithoutItsPopupLeavesNoShield) {
    sm.ShowAdBreak();
    EXPECT_FALSE(sm.IsShieldEnabled());
    EXPECT_TRUE(sm.ShowingPopups().empty());
}

TEST_F(ScreensTest, InterstitialAfterAScreenOnlyWhenAsked) {
    int overlays = 0, requests = 0;
    std::string placement;
    ads.interstitial = true;
    // Stopping the clock here makes the later checks meaningful: the 1 after ShowInterToGame must
    // have been restored by it, and the 0 after ShowInter shows that it restores nothing.
    ads.overlay = [&](const std::string&) {
        ++overlays;
        world.time.timeScale = 0;
    };
    ads.inters = [&](std::function<void(bool)> done, const std::string& where) {
        ++requests;
        placement = where;
        done(true);
    };
    TestPopup* record = popup("Record");
    record->ShowInterToGame();  // not asked for
    EXPECT_EQ(requests, 0);
    record->isPrepareToShowInter = true;
    record->ShowInterToGame();
    // The request is used up by one showing, so it has to be set again before the next.
    EXPECT_FALSE(record->isPrepareToShowInter);
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(placement, "changeState");
    EXPECT_FLOAT_EQ(world.time.timeScale, 1.f);

    record->isPrepareToShowInter = true;
    record->ShowInter();  // leaves the clock to whoever stopped it
    EXPECT_EQ(requests, 2);
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.f);
}

// Popups and the game state share one set of names, so "Game" is refused too. The first Pause
// stays registered, and callers of AddPopup must be ready for null.
TEST_F(ScreensTest, DuplicatePopupNameIsRefused) {
    engine::LogCapture log;
    EXPECT_EQ(add("Pause"), nullptr);
    EXPECT_EQ(add("Game"), nullptr);
    EXPECT_TRUE(log.contains("Pause"));
    EXPECT_EQ(sm.statePause, sm.FindPopup("Pause"));
}
