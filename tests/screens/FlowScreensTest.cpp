// Home, mode choice, the Time unlock, pause, records and rating, pressed by name as a player
// presses them.
#include <gtest/gtest.h>

#include "ads/HouseAds.h"
#include "core/Hook.h"
#include "core/IDailyFeatures.h"
#include "core/IGameBar.h"
#include "data/GameData.h"
#include "data/TimeFromEventHelper.h"
#include "engine/World.h"
#include "engine/ui/UINode.h"
#include "gameplay/BoardFixture.h"
#include "gameplay/BoardParts.h"
#include "gameplay/GameManager.h"
#include "platform/Haptics.h"
#include "platform/Network.h"
#include "platform/SettingsStore.h"
#include "platform/UrlOpener.h"
#include "screens/ScreenTestSupport.h"
#include "screens/StateHome.h"
#include "screens/StatePause.h"
#include "screens/StateRateUs.h"
#include "screens/StateRecord.h"

namespace {

// The wallet as the game bar keeps it, without its animations.
struct WalletBar : IGameBar {
    // Both flags are ignored and the amount goes straight to GameData, so the balance does not
    // wait for an animation.
    void IncreaseDiamond(int v, bool, bool) override { GameData::IncreaseDiamond(v); }
    // Spending is a negative increase. Nothing here compares the price with the balance, so a
    // refusal has to come from the screen that sells.
    void DecreaseDiamond(int v) override { GameData::IncreaseDiamond(-v); }
};

// The Board base is constructed first and the services are provided afterwards, so they are in
// place before a test opens its first popup. Tests that want a daily popup replace the quiet
// service and remove the wheel's stamp again.
class FlowGame : public Board {
  public:
    explicit FlowGame(const std::string& preset = "") : Board(7, false, "", preset) {
        engine::World::Scope s(app().world());
        core::provide<IGameBar>(std::make_shared<WalletBar>());
        // The profile has finished the tutorial, so home would open the day's reward by
        // itself; these tests are about home, so nothing daily is due.
        core::provide<IDailyFeatures>(std::make_shared<IDailyFeatures>());
        // Nor does the wheel open by itself: it was shown today.
        TimeFromEventHelper::OnEventExecute(StateHome::AUTO_SHOW_SPIN_WHEEL);
    }
    // Tests compare the whole list, so the order counts as well as the names: Home comes before
    // the popup opened over it.
    std::vector<std::string> showing() {
        engine::World::Scope s(app().world());
        std::vector<std::string> names;
        for (const GameState* p : StateManager::instance()->ShowingPopups())
            names.push_back(p->name());
        return names;
    }
    // Returns the driver's answer instead of failing the test: empty when the press went through,
    // otherwise not. This lets a test expect a refusal.
    std::string tap(const std::string& path) { return driver().execute("tap " + path); }
    template <class F>
    auto in(F f) {
        // Some tests hold two games at once, and the scope makes sure that f works on the world of
        // this one.
        engine::World::Scope s(app().world());
        return f();
    }
};

// The third profile has no unlock flag, only a best number from Time, and still counts as
// unlocked. The fourth has the flag with a value other than 1 and stays locked.
TEST(FlowScreens, TimeUnlockedWhenBoughtOrEverPlayed) {
    struct Case {
        const char* preset;
        bool unlocked;
    } const cases[] = {
        {"", false},
        {"setting timeModeUnlocked int 1", true},
        {"setting highNumberTime text 64", true},
        {"setting timeModeUnlocked int 2", false},  // only 1 counts as true
    };
    for (const Case& c : cases) {
        FlowGame g(c.preset);
        g.run("popup Home\nwait 0.5");
        const auto buttons = g.driver().tappablePaths();
        auto has = [&](const std::string& p) {
            return std::find(buttons.begin(), buttons.end(), p) != buttons.end();
        };
        // Both buttons are checked because exactly one may be tappable. A screen that offered
        // both, or neither, would pass one of these checks alone.
        EXPECT_EQ(has("Home/OnChallengeUnlockClicked"), c.unlocked) << c.preset;
        EXPECT_EQ(has("Home/OnChallengeLockClicked"), !c.unlocked) << c.preset;
    }
}

TEST(FlowScreens, TimeUnlockIsPaidOnceAndRefusedWhenShort) {
    FlowGame g("setting diamond int 3700");
    g.run("popup Home\nwait 0.5");
    ASSERT_EQ(g.tap("Home/OnChallengeLockClicked"), "");
    g.run("wait 0.5");
    ASSERT_EQ(g.tap("ChallengeLocked/OnPurchaseChallengeClicked"), "");
    g.run("wait 0.5");
    EXPECT_EQ(g.get("diamond"), "100");
    EXPECT_EQ(g.get("timeModeUnlocked"), "1");
    EXPECT_EQ(g.showing(), std::vector<std::string>{"Home"});
    // The unlocked button twinkles until the player takes it.
    auto lights = [&g] {
        return g.in([] {
            return dynamic_cast<StateHome*>(StateManager::instance()->stateHome)
                ->LightEffectsChallenge;
        });
    };
    EXPECT_TRUE(lights()->activeInHierarchy());
    float biggest = 0;
    for (int i = 0; i < 4 * 60; ++i) {
        g.driver().frame();
        for (auto& light : lights()->children())
            biggest = std::max(biggest, static_cast<engine::UINode*>(light.get())->sizeDelta.x);
    }
    EXPECT_GT(biggest, 20.f);
    ASSERT_EQ(g.tap("Home/OnChallengeUnlockClicked"), "");
    EXPECT_FALSE(lights()->activeSelf());
    // Once unlocked the offer is gone; the mode choice shows Time open.
    g.run("popup ChooseMode\nwait 0.5");
    EXPECT_NE(g.tap("ChooseMode/OnTimeLockClicked"), "");
    EXPECT_EQ(g.get("diamond"), "100");

    FlowGame poor("setting diamond int 3599");
    poor.run("popup ChooseMode\nwait 0.5");
    ASSERT_EQ(poor.tap("ChooseMode/OnTimeLockClicked"), "");
    poor.run("wait 0.5");
    EXPECT_EQ(poor.get("diamond"), "3599");
    EXPECT_EQ(poor.get("timeModeUnlocked"), "null");
}

TEST(FlowScreens, ModeSwitchKeepsEachModesSavedGame) {
    // Without the unlock the mode choice would show its lock button, and the tap on OnTimeClicked
    // would fail.
    FlowGame g("setting timeModeUnlocked int 1");
    g.run("taptoplay\ncell 0 0 64\ncell 1 0 8\ncell 3 0 2\npreview 2\nshoot 3");
    // Kept as text after the shot, so the later comparison covers the contents of the columns and
    // their order.
    const std::string classic = g.dump()["board"].dump();
    g.run("popup ChooseMode\nwait 0.5\ntap ChooseMode/OnTimeClicked\nwait 1");
    EXPECT_TRUE(g.showing().empty());
    EXPECT_EQ(g.dump()["mode"], "Time");
    EXPECT_NE(g.dump()["board"].dump(), classic);
    // Home's play button leads from Time back to Classic, where the board must return block for
    // block although Time was played on its own board in between.
    g.run("popup Home\nwait 0.5\ntap Home/OnPlayClicked\nwait 1");
    EXPECT_EQ(g.dump()["mode"], "Classic");
    EXPECT_EQ(g.dump()["board"].dump(), classic);
}

// Block numbers are powers of two, so 256 and 512 are neighbours and pin the limit from both
// sides: 256 restarts at once, 512 asks first.
TEST(FlowScreens, RestartAsksOnlyWhenTheGameIsWorthKeeping) {
    struct Case {
        int highest;
        bool confirms;
    } const cases[] = {{256, false}, {512, true}};
    for (const Case& c : cases) {
        FlowGame g;
        // The shot goes to the far column, where it cannot merge with the big block, so the
        // highest number stays the one under test.
        g.run("taptoplay\ncell 0 0 " + std::to_string(c.highest) + "\npreview 2\nshoot 4");
        g.run("popup Pause\nwait 0.5\ntap Pause/OnReplayClicked\nwait 0.5");
        const auto buttons = g.driver().tappablePaths();
        const bool asked = std::find(buttons.begin(), buttons.end(),
                                     "Pause/OnRestartConfirmYesClick") != buttons.end();
        EXPECT_EQ(asked, c.confirms) << c.highest;
        if (asked) {
            // The confirmation is part of Pause and not a popup of its own, so the list does not
            // change while it is up.
            EXPECT_EQ(g.showing(), std::vector<std::string>{"Pause"});
            g.run("tap Pause/OnRestartConfirmYesClick\nwait 0.5");
        }
        // Both paths meet here: with or without the question, Pause is closed and the new game
        // waits for a touch with five empty columns.
        EXPECT_TRUE(g.showing().empty()) << c.highest;
        EXPECT_EQ(g.dump()["state"], "TouchToPlay") << c.highest;
        EXPECT_EQ(g.dump()["board"], nlohmann::json::parse("[[],[],[],[],[]]")) << "a fresh game";
    }
}

TEST(FlowScreens, KeepingTheGameTakesDownOnlyTheConfirmation) {
    FlowGame g;
    g.run("taptoplay\ncell 0 0 1024\npreview 2\nshoot 4");
    g.run("popup Pause\nwait 0.5\ntap Pause/OnReplayClicked\nwait 0.5");
    g.run("tap Pause/OnRestartConfirmNoClick\nwait 0.5");
    EXPECT_EQ(g.showing(), std::vector<std::string>{"Pause"});
    // The popup list reads the same with the confirmation up or down, so the screen itself has to
    // be asked.
    EXPECT_FALSE(g.in([] {
        return static_cast<StatePause*>(StateManager::instance()->statePause)
            ->IsRestartConfirmShowing();
    }));
    // Pause must still answer its own close button once the question is gone.
    g.run("tap Pause/OnCloseClicked\nwait 0.5");
    EXPECT_TRUE(g.showing().empty());
}

TEST(FlowScreens, SoundAndVibrationToggles) {
    FlowGame g("setting mute int 1\nsetting vibrate int 0");
    // A dump reports the sounds heard since the previous one. The dump at the end of this script
    // clears earlier sounds, so the next one holds only the toggle's own click.
    g.run("popup Pause\nwait 0.5\ndump");
    // The counter is a running total, so the checks below compare against this starting value.
    const int taps = g.in([] { return platform::Haptics::count(); });
    g.run("tap Pause/OnSoundButtonClicked");
    // The setting changes before the click is played: switching sound on is heard, while switching
    // it off is silent.
    EXPECT_EQ(g.dump()["sounds"], nlohmann::json::array({"Button2"})) << "heard once sound is on";
    g.run("tap Pause/OnSoundButtonClicked");
    EXPECT_EQ(g.dump()["sounds"], nlohmann::json::array()) << "muted: nothing heard";
    EXPECT_EQ(g.get("mute"), "1");
    g.run("tap Pause/OnVibrateButtonClicked");
    // Vibration follows the same order. Switching it on gives one pulse and switching it off gives
    // none, so the total stays at one more than the start.
    EXPECT_EQ(g.in([] { return platform::Haptics::count(); }), taps + 1);
    g.run("tap Pause/OnVibrateButtonClicked");
    EXPECT_EQ(g.in([] { return platform::Haptics::count(); }), taps + 1);
}

TEST(FlowScreens, HomeOpensOneDailyPopupByItself) {
    struct Daily : IDailyFeatures {
        bool reward = false;
        int piggy = 0;
        bool IsDailyRewardDue() override { return reward; }
        int PiggyBankProgress() override { return piggy; }
    };
    // The day's reward wins over the piggy bank, which wins over the wheel. The piggy bank needs a
    // progress of at least 1500 and must not have been shown today, so both 1499 and an already
    // shown 1800 fall through to the wheel.
    struct Case {
        bool reward;
        int piggy;
        bool piggyShownToday;
        const char* opens;
    } const cases[] = {
        {true, 2000, false, "DailyReward"},
        {false, 1500, false, "PiggyBank"},
        {false, 1499, false, "Spinwheel"},
        {false, 1800, true, "Spinwheel"},
    };
    for (const Case& c : cases) {
        FlowGame g("setting finishTutorial int 1");
        auto daily = std::make_shared<Daily>();
        daily->reward = c.reward;
        daily->piggy = c.piggy;
        g.in([&] {
            core::provide<IDailyFeatures>(daily);
            // Simple test popups take over the three names, so the test depends on which one home
            // picks and not on what the real screens need.
            for (const char* name : {"DailyReward", "PiggyBank", "Spinwheel"})
                StateManager::instance()->AddPopup<screens_test::TestPopup>(name);
            // The constructor stamped the wheel as shown today. Without removing that stamp the
            // last two cases would have nothing left to open.
            platform::settings().remove(StateHome::AUTO_SHOW_SPIN_WHEEL);
            if (c.piggyShownToday) TimeFromEventHelper::OnEventExecute("AutoShowPiggyBank");
            return 0;
        });
        g.run("popup Home\nwait 0.5");
        // In the first case all three popups are due, and still only one may stand over home.
        EXPECT_EQ(g.showing(), (std::vector<std::string>{"Home", c.opens})) << c.opens;
    }
}

// Rows start at 1024 and double up to the best number: a best of 8192 gives 1024, 2048, 4096 and
// 8192, four rows, while 512 gives none.
TEST(FlowScreens, RecordsListFromTenTwentyFourToTheBestClassicNumber) {
    struct Case {
        const char* best;
        size_t rows;
    } const cases[] = {{"512", 0}, {"1024", 1}, {"2048", 2}, {"8192", 4}};
    for (const Case& c : cases) {
        // Counts are stored under the block number as the key: 3 for 1024, and 2 under -1 for the
        // infinite block's text.
        FlowGame g(std::string("setting highNumberClassic text ") + c.best +
                   "\nsetting 1024 int 3\nsetting -1 int 2");
        g.run("popup Record\nwait 0.5");
        g.in([&] {
            auto* r = static_cast<StateRecord*>(StateManager::instance()->stateRecord);
            EXPECT_EQ(r->_recordUiElements.size(), c.rows) << c.best;
            // The no-data text and the rows exclude each other, whereas the infinite block's count
            // is shown even when the list is empty.
            EXPECT_EQ(r->txtNodata->activeSelf(), c.rows == 0) << c.best;
            EXPECT_EQ(r->txtQuanlityInfBlock->text, "x2");
            if (c.rows) {
                // Only 1024 has a stored count of 3, so this also shows that the lowest number
                // comes first.
                EXPECT_EQ(r->_recordUiElements[0]->txtQuanlity->text, "x3");
            }
            return 0;
        });
    }
}

// The last digit picks the ending unless the last two digits are 11, 12 or 13. So 23 takes rd and
// 121 takes st, but 111 and 112 take th.
TEST(FlowScreens, RankTexts) {
    struct Case {
        int rank;
        const char* text;
    } const cases[] = {
        {1, "#1<sup>st</sup>"},     {2, "#2<sup>nd</sup>"},    {3, "#3<sup>rd</sup>"},
        {4, "#4<sup>th</sup>"},     {11, "#11<sup>th</sup>"},  {12, "#12<sup>th</sup>"},
        {13, "#13<sup>th</sup>"},   {23, "#23<sup>rd</sup>"},  {111, "#111<sup>th</sup>"},
        {112, "#112<sup>th</sup>"}, {121, "#121<sup>st</sup>"}};
    for (const Case& c : cases) EXPECT_EQ(StateRecord::ConvertRankToText(c.rank), c.text);
}

TEST(FlowScreens, RatingOpensTheStoreAndStopsThePrompt) {
    FlowGame g;
    g.run("popup RateUs\nwait 0.5");
    // The game's time stands still while the prompt is open.
    EXPECT_EQ(g.dump()["timeScale"], 0);
    g.run("tap RateUs/OnRateClicked\nwait 0.5");
    EXPECT_EQ(g.get("rate"), "1");
    EXPECT_TRUE(g.showing().empty());
    g.in([] {
        EXPECT_EQ(platform::openedUrls().size(), 1u);
        // A failed EXPECT does not leave the lambda, so this return keeps the index below from
        // reading an empty list. ASSERT would not compile here because the lambda returns a value.
        if (platform::openedUrls().empty()) return 0;
        EXPECT_EQ(platform::openedUrls()[0],
                  "https://store.example.com/store/apps/details?id=com.example.zorbly");
        EXPECT_FALSE(StateManager::instance()->CanShowRating());
        RatingCotroller::Rate();  // again: the store opens, nothing else changes
        EXPECT_EQ(platform::openedUrls().size(), 2u);
        return 0;
    });
}

// The window's house banner, which first promotes Time, on screen over the game.
void showHouseBanner(FlowGame& g) {
    AFramework::Ads::HouseAds::Install(g.app().world());
    g.run("ads fill banner 1\nwait 14");
    ASSERT_TRUE(g.dump()["ads"]["banner"]) << "the banner is on screen";
}

TEST(FlowScreens, TheTimeBannerTakesThePlayerToTime) {
    struct Case {
        const char* preset;
        const char* before;  // where the player is when tapping
        std::vector<std::string> popups;
        const char* mode;
    } const cases[] = {
        {"setting timeModeUnlocked int 1", "taptoplay", {}, "Time"},
        {"setting timeModeUnlocked int 1", "popup Home\nwait 0.5", {}, "Time"},
        {"setting timeModeUnlocked int 1",
         "tap GameBar/OnPauseClicked\nwait 0.5",
         {"Pause", "ChooseMode"},
         "Classic"},
        {"", "taptoplay", {"ChallengeLocked"}, "Classic"},  // locked: the offer first
    };
    for (const Case& c : cases) {
        FlowGame g(c.preset);
        showHouseBanner(g);
        g.run(c.before);
        ASSERT_EQ(g.dump()["mode"], "Classic");
        ASSERT_EQ(g.tap("OnBannerClicked"), "") << c.before;
        g.run("wait 1");
        EXPECT_EQ(g.showing(), c.popups) << c.before;
        EXPECT_EQ(g.dump()["mode"], c.mode) << c.before;
    }
}

// While the banner shows, the board is drawn clear of it and shots still land where aimed.
TEST(FlowScreens, TheBannerKeepsItsOwnStripAndTapsFindTheirColumns) {
    FlowGame g;
    showHouseBanner(g);
    g.run("taptoplay\npreview 2\nwait 0.5");
    const float bannerTop = g.in([&] {
        auto* b = g.app().world().root().find("OnBannerClicked");
        return b ? static_cast<engine::UINode*>(b)->canvasRect().y +
                       static_cast<engine::UINode*>(b)->canvasRect().h
                 : 0.f;
    });
    ASSERT_GT(bannerTop, 0);
    // The launcher's "YOUR BLOCK" label, the lowest thing of the board, is drawn above it.
    const float labelY = g.in([&] {
        engine::World& w = g.app().world();
        auto* label = GameManager::instance().launcher->label;
        return w.camera.worldToCanvas(label->position().xy()).y - 40;
    });
    EXPECT_GT(labelY, bannerTop);
    // The booster row stays beside the launcher.
    const float rowOffset = g.in([&] {
        engine::World& w = g.app().world();
        auto* hammer = static_cast<engine::UINode*>(w.root().find("OnHammerClicked"));
        const float launcherY =
            w.camera.worldToCanvas(GameManager::instance().launcher->position().xy()).y;
        return hammer ? hammer->canvasRect().center().y - launcherY : 1e6f;
    });
    EXPECT_LT(std::abs(rowOffset), 40);
    g.run("shoot 1");
    EXPECT_EQ(g.dump()["board"].dump(), "[[],[2],[],[],[]]");
    // A tap on column 3 as drawn, at the height of the board's lowest row.
    g.run("preview 4\nwait 0.5");
    const auto at = g.in([&] {
        engine::World& w = g.app().world();
        const engine::Vec2 c = w.camera.worldToCanvas({GameManager::GetBlockX(3), 0.5f});
        return std::pair{c.x, engine::Camera::kRefHeight - c.y};
    });
    g.run("press " + std::to_string(at.first) + " " + std::to_string(at.second) + "\nrelease " +
          std::to_string(at.first) + " " + std::to_string(at.second) + "\nsettle");
    EXPECT_EQ(g.dump()["board"].dump(), "[[],[2],[],[4],[]]");
}

TEST(FlowScreens, TimePlayIsLabelledAndHomeKeepsEachModesBest) {
    FlowGame g(
        "setting timeModeUnlocked int 1\nsetting highscoreClassic text 5000\n"
        "setting highscoreTime text 1234");
    auto label = [&](const char* name) {
        return g.in([&] {
            auto* bar = g.app().world().root().find("GameBar");
            auto* l = bar ? dynamic_cast<engine::Label*>(bar->find(name)) : nullptr;
            return l && l->activeInHierarchy() ? l->text : std::string("(hidden)");
        });
    };
    g.run("wait 0.1");
    EXPECT_EQ(label("Mode"), "(hidden)") << "Classic needs no label";
    g.run("popup Home\nwait 0.5\ntap Home/OnChallengeUnlockClicked\nwait 1\ntaptoplay");
    EXPECT_NE(label("Mode").find("TIME"), std::string::npos);
    // Home over the Time game: the line under the logo belongs to PLAY, which plays Classic.
    auto homeTexts = [&] {
        return g.in([] {
            auto* home = StateManager::instance()->stateHome;
            return std::pair{dynamic_cast<engine::Label*>(home->find("Best"))->text,
                             dynamic_cast<engine::Label*>(home->find("TimeBest"))->text};
        });
    };
    g.run("popup Home\nwait 0.5");
    auto [best, timeBest] = homeTexts();
    EXPECT_NE(best.find("BEST 5000"), std::string::npos) << best;
    EXPECT_NE(timeBest.find("TIME BEST 1234"), std::string::npos) << timeBest;
}

}  // namespace
