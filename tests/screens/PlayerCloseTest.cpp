// The driver's close is the player's: for every popup a player can close, the driver's `close`
// leaves the game as the popup's own close button does, and as the back key does; that close
// is the only one on screen (the game bar's button steps aside); a popup with no close
// refuses the driver too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "engine/World.h"
#include "gameplay/BoardFixture.h"
#include "gameplay/GameManager.h"
#include "screens/StateManager.h"
#include "screens/StatePause.h"

namespace {

using Steps = std::function<void(Board&)>;

Steps script(std::string lines) {
    return [lines](Board& b) { b.run(lines); };
}

const std::string kPause = "tap GameBar/OnPauseClicked\nwait 0.5\n";

// Home as a player reaches it from play, with the day's reward it opens by itself closed.
void goHome(Board& b) {
    b.run(kPause + "tap Pause/OnHomeClicked\nwait 0.5");
    if (b.topPopup() == "DailyReward") b.run("tap DailyReward/OnCloseClicked\nwait 0.5");
}

Steps fromHome(std::string button) {
    return [button](Board& b) {
        goHome(b);
        b.run("tap Home/" + button + "\nwait 0.5");
    };
}

// A lost game, as the last shot loses it.
void lose(Board& b) {
    b.run("cell 0 0 2\ncell 1 0 4\nsettle");
    b.forceEnd();
    b.run("settle\nwait 0.5");
}

// A shot that makes a new highest number of 2048 and asks for a rating before its praise.
void rateUs(Board& b) {
    b.run("cell 0 0 1024\npreview 1024");
    b.reseedForRating();
    b.run(tapCell(b, 0, 1));
    b.run("settle\nwait 0.5");
}

bool hasButton(Board& b, const std::string& path) {
    b.takeOutput();
    b.run("buttons");
    const auto paths = nlohmann::json::parse(b.takeOutput());
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

bool restartQuestionShows(Board& b) {
    return b.inWorld([] {
        return static_cast<StatePause*>(StateManager::instance()->FindPopup("Pause"))
            ->IsRestartConfirmShowing();
    });
}

// What two worlds are compared by: the whole dump, but for the sounds, which hold the tap's
// own click.
nlohmann::json seen(Board& b) {
    nlohmann::json d = b.dump();
    d.erase("sounds");
    return d;
}

// The differences between two worlds' dumps. A tap's click lands inside a frame, between its
// clock step and its updates, where the driver's commands cannot: the game clocks may be
// that one frame apart.
nlohmann::json differences(const nlohmann::json& a, const nlohmann::json& b) {
    auto out = nlohmann::json::array();
    for (const auto& op : nlohmann::json::diff(a, b)) {
        const std::string path = op["path"];
        if (op["op"] == "replace" && (path == "/time" || path == "/gameDuration") &&
            std::abs(a[path.substr(1)].get<double>() - op["value"].get<double>()) < 1.5 / 60)
            continue;
        out.push_back(op);
    }
    return out;
}

struct Case {
    const char* popup;               // on top once `open` ran
    Steps open;                      // from play, the way the game opens it
    const char* button;              // the close button a player taps
    std::vector<std::string> after;  // the popups once closed
    const char* state = "Playing";   // the game's state once closed
    Steps check = {};                // more that the close must have done
};

TEST(PlayerClose, TheDriversCloseIsThePopupsOwn) {
    const Case cases[] = {
        {"Pause", script(kPause), "Pause/OnCloseClicked", {}},
        // The close takes the restart question down first; the screen and the game stay. The
        // question covers the card, and its KEEP is the player's way back.
        {"Pause",
         [](Board& b) {
             b.run("cell 0 0 512\nsettle\n" + kPause + "tap Pause/OnReplayClicked\nwait 0.5");
             ASSERT_TRUE(restartQuestionShows(b));
         },
         "Pause/OnRestartConfirmNoClick",
         {"Pause"},
         "Playing",
         [](Board& b) {
             EXPECT_FALSE(restartQuestionShows(b));
             EXPECT_EQ(b.dump()["board"][0].dump(), "[512]");
         }},
        {"ChooseMode",
         script(kPause + "tap Pause/OnChooseModeClicked\nwait 0.5"),
         "ChooseMode/OnCloseClicked",
         {"Pause"}},
        {"ChooseSkin",
         script(kPause + "tap Pause/OnChooseSkinClicked\nwait 0.5"),
         "ChooseSkin/OnCloseClicked",
         {"Pause"}},
        {"Record",
         script(kPause + "tap Pause/OnRecordClicked\nwait 0.5"),
         "Record/OnCloseClicked",
         {"Pause"}},
        {"DailyReward",
         script(kPause + "tap Pause/OnDailyRewardClicked\nwait 0.5"),
         "DailyReward/OnCloseClicked",
         {"Pause"}},
        {"DailyGoal",
         script(kPause + "tap Pause/OnDailyQuestClicked\nwait 0.5"),
         "DailyGoal/OnCloseClicked",
         {"Pause"}},
        {"Leaderboard",
         script(kPause + "tap Pause/OnLeaderBoardButtonClicked\nwait 0.5"),
         "Leaderboard/OnCloseClicked",
         {"Pause"}},
        {"ShopDiamond",
         script("tap GameBar/OnShopDiamondClicked\nwait 0.5"),
         "ShopDiamond/OnCloseClicked",
         {}},
        {"ChallengeLocked",
         fromHome("OnChallengeLockClicked"),
         "ChallengeLocked/OnCloseClicked",
         {"Home"}},
        {"Spinwheel", fromHome("OnSpinwheelClicked"), "Spinwheel/OnCloseClicked", {"Home"}},
        {"PiggyBank", fromHome("OnPiggyBankClicked"), "PiggyBank/OnCloseClicked", {"Home"}},
        {"MoreGames", fromHome("OnMoreGamesClicked"), "MoreGames/OnCloseClicked", {"Home"}},
        {"HelpCenter", fromHome("OnMailUsClicked"), "HelpCenter/OnCloseClicked", {"Home"}},
        // Giving up the continue offer shows the result.
        {"Continue", lose, "Continue/OnCloseClicked", {"End"}, "End"},
        // The result's close: a new game waits under home, which brings up the day's reward.
        {"End",
         [](Board& b) {
             lose(b);
             b.run("tap Continue/OnNothanksClicked\nwait 2");
         },
         "End/OnCloseClicked",
         {"Home", "DailyReward"},
         "TouchToPlay",
         [](Board& b) { EXPECT_EQ(b.dump()["board"].dump(), "[[],[],[],[],[]]"); }},
        // The interrupted end of turn goes on to the praise.
        {"RateUs", rateUs, "RateUs/OnCloseClicked", {"Compliment"}},
        {"Compliment",
         script("cell 0 0 1024\ncell 1 0 1024\npreview 1024\nshoot 0"),
         "Compliment/OnCloseClicked",
         {}},
        {"Archivement",
         script("cell 0 0 8192\ncell 3 0 2\npreview 8192\nshoot 0\ntap Compliment/OnOKClick\n"
                "wait 2"),
         "Archivement/OnCloseClicked",
         {}},
        {"DoubleChance",
         script("cell 0 0 2048\nsettle\npopup DoubleChance\nwait 0.5"),
         "DoubleChance/OnCloseClicked",
         {}},
        // Before its ad is asked for, the ad break's close skips it.
        {"AdBreak", script("popup AdBreak"), "AdBreak/OnCloseClicked", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.popup) + " closed by " + c.button);
        // Identical worlds: one closed by the driver, one by the button, one by the back key.
        std::vector<std::unique_ptr<Board>> worlds;
        for (int i = 0; i < 3; ++i) {
            worlds.push_back(std::make_unique<Board>());
            Board& w = *worlds.back();
            c.open(w);
            ASSERT_EQ(w.topPopup(), c.popup);
            w.waitForInput();
        }
        Board &byDriver = *worlds[0], &byButton = *worlds[1], &byKey = *worlds[2];
        // The dump hands over the events and sounds since the last one: all start even.
        const nlohmann::json before = seen(byDriver);
        for (Board* w : {&byButton, &byKey})
            ASSERT_EQ(differences(before, seen(*w)), nlohmann::json::array());
        EXPECT_FALSE(hasButton(byKey, "GameBar/OnPauseClicked")) << "a second close";
        EXPECT_TRUE(hasButton(byKey, c.button));
        // A tap is a frame for the press and one for the release, whose click lands after
        // that frame's clock step.
        byDriver.run("wait 0.01\nwait 0.01\nclose");
        byButton.run(std::string("tap ") + c.button);
        byKey.run("wait 0.01\nwait 0.01");
        byKey.inWorld([] { StateManager::instance()->HandleBackKey(); });
        for (Board* w : {&byDriver, &byButton, &byKey}) w->run("wait 1");
        const nlohmann::json closed = seen(byDriver);
        EXPECT_EQ(closed["popups"], nlohmann::json(c.after));
        EXPECT_EQ(closed["state"], std::string(c.state));
        if (c.check) c.check(byDriver);
        EXPECT_EQ(differences(closed, seen(byButton)), nlohmann::json::array());
        EXPECT_EQ(differences(closed, seen(byKey)), nlohmann::json::array()) << "the back key";
    }
}

TEST(PlayerClose, APopupWithoutACloseRefusesIt) {
    const struct {
        const char* popup;
        Steps open;
    } cases[] = {
        {"Home", goHome},
        // Once the ad break has asked for its ad, it ends with that ad.
        {"AdBreak", script("ads fill interstitial 1\nads latency 0.5\nwait 13\n"
                           "popup AdBreak\nwait 1.5")},
    };
    for (const auto& c : cases) {
        Board b;
        c.open(b);
        ASSERT_EQ(b.topPopup(), c.popup);
        // No close button of the player's either: the game bar's is hidden too.
        EXPECT_FALSE(hasButton(b, "GameBar/OnPauseClicked")) << c.popup;
        EXPECT_FALSE(hasButton(b, std::string(c.popup) + "/OnCloseClicked")) << c.popup;
        seen(b);  // hands over what the opening reported
        const nlohmann::json before = seen(b);
        for (const char* command : {"close", "closeall"})
            EXPECT_EQ(b.tryRun(command),
                      "\"" + std::string(c.popup) + "\" has no close; tap one of its buttons")
                << command;
        EXPECT_EQ(differences(before, seen(b)), nlohmann::json::array()) << c.popup;
    }
}

}  // namespace
