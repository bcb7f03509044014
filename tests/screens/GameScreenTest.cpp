// The game screen and the game bar in a whole headless game, driven through the player's
// paths: the tutorial, the wallet's rewards and charges, the pause button's close look, the
// start-from choice, diamond flights and the tap that starts a restored game.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "analytics/RemoteConfigManager.h"
#include "data/GameData.h"
#include "engine/World.h"
#include "gameplay/BoardFixture.h"
#include "screens/BoosterButton.h"
#include "screens/GameBarController.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "skins/BlockUI.h"
#include "support/TempWorld.h"

namespace {

GameBarController& bar() {
    return *GameBarController::instance();
}

TEST(Tutorial, FourScriptedShotsThroughThePointer) {
    Board b(7, false, "", "", /*tutorialDone=*/false);
    b.inWorld([] { RemoteConfigManager::instance().defaultMode = 1; });
    EXPECT_EQ(b.dump()["tutorial"], "TutorialStep00");
    struct Step {
        int column;
        const char* state;  // after the shot settled
        const char* board;
    } const steps[] = {
        {1, "TutorialStep00", "[[],[],[],[],[]]"},  // refused: only the middle column
        {2, "TutorialStep01", "[[],[],[2],[],[]]"},
        {2, "TutorialStep02", "[[],[],[4],[],[]]"},
        {3, "TutorialStep02", "[[],[],[4],[],[]]"},  // refused: only the right column
        {4, "TutorialStep03", "[[],[],[4],[],[4]]"},
        {3, "Playing", "[[],[],[],[16],[]]"},  // both 4s absorbed, then the praise
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("shoot " + std::to_string(s.column));
        const bool refused = std::string(s.board) == b.dump()["board"].dump() &&
                             std::string(s.state) == b.dump()["state"].get<std::string>();
        const std::string e = b.driver().execute("shoot " + std::to_string(s.column));
        EXPECT_EQ(e.empty(), !refused) << e;
        auto d = b.dump();
        EXPECT_EQ(d["state"], s.state);
        EXPECT_EQ(d["board"].dump(), s.board);
    }
    auto d = b.dump();
    EXPECT_EQ(d["score"], 20);
    EXPECT_EQ(d["tutorial"], nullptr);
    EXPECT_EQ(d["mode"], "Time") << "the remote default mode";
    EXPECT_EQ(b.get("finishTutorial"), "1");
    EXPECT_EQ(b.get("mode"), "1");
    // Play goes on on the same board.
    b.run("shoot 0");
    EXPECT_EQ(b.dump()["board"][0].size(), 1u);
}

TEST(Tutorial, AProfileThatFinishedItStartsAtTheTapPrompt) {
    Board b(7, false);
    auto d = b.dump();
    EXPECT_EQ(d["state"], "TouchToPlay");
    EXPECT_EQ(d["tutorial"], nullptr);
}

TEST(GameBar, PaymentsReachTheWalletAtOnceAndTheCounterAtTheEnd) {
    Board b;
    b.inWorld([] { bar().IncreaseDiamond(100, false, true); });
    EXPECT_EQ(b.dump()["diamonds"], 100) << "stored before any animation";
    b.run("wait 0.9");
    EXPECT_EQ(b.dump()["bar"]["diamonds"], 0) << "the counter waits for the pictures";
    // A second payout while the first is still in the air.
    b.inWorld([] { bar().IncreaseDiamond(50, true, false); });
    b.run("wait 0.6");
    const int between = b.dump()["bar"]["diamonds"];
    EXPECT_GE(between, 0);
    EXPECT_LE(between, 100) << "the second payout's diamonds are still flying";
    b.run("wait 2");
    auto d = b.dump();
    EXPECT_EQ(d["bar"]["diamonds"], 150);
    EXPECT_EQ(d["diamonds"], 150);
    EXPECT_EQ(d["flights"], 0);

    b.inWorld([] { bar().DecreaseDiamond(30); });
    EXPECT_EQ(b.dump()["diamonds"], 120);
    b.run("wait 0.5");
    EXPECT_EQ(b.dump()["bar"]["diamonds"], 120);
}

TEST(GameBar, CountsNeverRunBackwardsWhileRewardsOverlap) {
    Board b;
    int last = 0;
    bool fell = false;
    b.inWorld([] { bar().IncreaseDiamond(100, false, false); });
    for (int frame = 0; frame < 200; ++frame) {
        if (frame == 20) b.inWorld([] { bar().IncreaseDiamond(40, false, false); });
        if (frame == 70) b.inWorld([] { bar().IncreaseDiamond(7, true, false); });
        b.run("wait 0.016");
        const int shown = b.dump()["bar"]["diamonds"];
        fell = fell || shown < last;
        last = shown;
    }
    EXPECT_FALSE(fell);
    EXPECT_EQ(last, 147);
}

TEST(GameBar, FreeBoostersReachTheProfileAndTheButtons) {
    Board b;
    int hammers = 0, spanners = 0;
    b.inWorld([&] {
        hammers = GameData::GetFreeHammer();
        spanners = GameData::GetFreeSpanner();
        bar().IncreaseHammer(2, false);
        bar().IncreaseSpanner(3, true);
    });
    b.inWorld([&] {
        EXPECT_EQ(GameData::GetFreeHammer(), hammers + 2);
        EXPECT_EQ(GameData::GetFreeSpanner(), spanners + 3);
        StateGame* game = StateManager::instance()->stateGame;
        EXPECT_EQ(game->Booster01->txtCount->value(), hammers + 2);
        EXPECT_EQ(game->Booster02->txtCount->value(), spanners + 3);
    });
}

// Four digits of diamonds keep clear of the counter's "+" disc: the strip of the tab just
// left of the disc is plain tab, in a window-sized picture.
TEST(GameBar, TheDiamondCountKeepsClearOfItsPlusDisc) {
    Board b(7, true, "", "setting diamond int 5000");
    const auto file = std::filesystem::temp_directory_path() /
                      ("zorbly-bar-" + std::to_string(::getpid()) + ".png");
    b.run("wait 0.5\nscreenshot " + file.string());
    const engine::Rect disc =
        b.inWorld([] { return GameBarController::instance()->shopDiamonPlus->canvasRect(); });
    ASSERT_EQ(
        b.inWorld([] { return GameBarController::instance()->txtDiamondValue->number->text; }),
        "5000");
    SDL_Surface* raw = IMG_Load(file.string().c_str());
    ASSERT_NE(raw, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    // The canvas is 1080 x 1920 with y up; the picture is 540 x 960 with y down. From just
    // past the disc's soft edge, the first column leftwards with anything but plain tab on it
    // is the count's last digit.
    const float k = static_cast<float>(s->w) / 1080;
    const int edge = static_cast<int>(disc.x * k);
    const int top = static_cast<int>((1920 - disc.y - disc.h) * k) + 4;
    const int bottom = static_cast<int>((1920 - disc.y) * k) - 4;
    const auto* px = static_cast<const uint32_t*>(s->pixels);
    const uint32_t tab = px[top * s->pitch / 4 + edge - 7];
    int digit = 0;
    for (int x = edge - 7; x > edge - 100 && !digit; --x)
        for (int y = top; y < bottom; ++y)
            if (px[y * s->pitch / 4 + x] != tab) digit = x;
    ASSERT_GT(digit, 0);
    EXPECT_GE(edge - digit, 12) << "canvas pixels between the count and the disc: "
                                << (edge - digit) / k;
    SDL_FreeSurface(s);
    SDL_FreeSurface(raw);
    std::filesystem::remove(file);
}

// One close over a popup: the bar's pause button steps aside for the card's own close and
// comes back with the game.
TEST(GameBar, PauseButtonStepsAsideForThePopupsOwnClose) {
    Board b;
    auto barButton = [&b] {
        b.takeOutput();
        b.run("buttons");
        return b.takeOutput().find("GameBar/OnPauseClicked") != std::string::npos;
    };
    EXPECT_TRUE(barButton());
    b.run("popup Record\nwait 0.5");
    EXPECT_FALSE(barButton());
    b.run("tap Record/OnCloseClicked\nwait 0.5");
    auto d = b.dump();
    EXPECT_EQ(d["popups"].size(), 0u);
    EXPECT_EQ(d["timeScale"], 1.0);
    EXPECT_TRUE(barButton());
    // Over the game it pauses: the pause screen opens, and its own close resumes.
    b.run("tap GameBar/OnPauseClicked\nwait 0.5");
    d = b.dump();
    EXPECT_EQ(d["popups"], nlohmann::json::array({"Pause"}));
    EXPECT_EQ(d["timeScale"], 0.0);
    EXPECT_FALSE(barButton());
    b.run("tap Pause/OnCloseClicked\nwait 0.5");
    d = b.dump();
    EXPECT_EQ(d["popups"].size(), 0u);
    EXPECT_EQ(d["timeScale"], 1.0);
    EXPECT_TRUE(barButton());
}

TEST(StartFrom, OnlyReachedNumbersShowAndPlayChargesItsPrice) {
    // A best number of 2048 in Classic, and 300 diamonds.
    Board b(7, false, "", "setting highNumberClassic text 2048\nsetting diamond int 300");
    // A new game of that profile offers the choice at once.
    b.run("wait 0.5");
    StateGame* game = nullptr;
    b.inWorld([&] { game = StateManager::instance()->stateGame; });
    ASSERT_TRUE(game->IsStartFromShowing());
    EXPECT_TRUE(b.dump()["bar"]["pauseIsClose"]);
    std::vector<bool> shown;
    b.inWorld([&] {
        for (BlockUI* e : game->blockUis) shown.push_back(e->parent()->activeSelf());
    });
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, true, false}))
        << "up to 2048, never 4096";
    EXPECT_NE(b.tryRun("taptoplay"), "") << "the choice shows, not the prompt";

    // 500 for 2048 is more than the wallet holds: the shop opens and nothing else changes.
    b.run("tap Game/StartFromElementClicked(4)\ntap Game/StartClicked\nwait 0.5");
    auto d = b.dump();
    EXPECT_EQ(d["popups"], nlohmann::json::array({"ShopDiamond"}));
    EXPECT_EQ(d["diamonds"], 300);
    EXPECT_TRUE(game->IsStartFromShowing());
    EXPECT_EQ(d["state"], "TouchToPlay");
    b.run("close\nwait 0.5");
    EXPECT_TRUE(b.dump()["bar"]["pauseIsClose"]) << "still the choice's close button";

    // 200 for 512 is affordable.
    b.run("tap Game/StartFromElementClicked(2)\ntap Game/StartClicked\nwait 0.6");
    d = b.dump();
    EXPECT_EQ(d["diamonds"], 100);
    EXPECT_EQ(d["preview"], 512);
    EXPECT_EQ(d["highestNum"], 512);
    EXPECT_FALSE(game->IsStartFromShowing());
    EXPECT_EQ(d["bar"]["pauseIsClose"], false);
    b.run("taptoplay\nshoot 0");
    EXPECT_EQ(b.dump()["board"][0].dump(), "[512]");
}

// A bought start is kept at once: a player who quits before the first merge finds the bigger
// block waiting next time, and the offer does not come back.
TEST(StartFrom, ABoughtStartSurvivesAQuitBeforeTheFirstMove) {
    // Removed after the last game has gone: a running game still writes its files there.
    testing_support::ScratchFolder scratch;
    const std::string dir = scratch.string();
    {
        Board b(7, false, dir, "setting highNumberClassic text 2048\nsetting diamond int 300");
        b.run("wait 0.5\ntap Game/StartFromElementClicked(2)\ntap Game/StartClicked\nwait 0.6");
        ASSERT_EQ(b.dump()["diamonds"], 100);
    }
    Board again(8, false, dir);
    again.run("wait 0.5");
    auto d = again.dump();
    EXPECT_EQ(d["diamonds"], 100);
    EXPECT_EQ(d["preview"], 512);
    StateGame* game = nullptr;
    again.inWorld([&] { game = StateManager::instance()->stateGame; });
    EXPECT_FALSE(game->IsStartFromShowing());
    again.run("taptoplay\nshoot 0");
    EXPECT_EQ(again.dump()["board"][0].dump(), "[512]");
}

TEST(StartFrom, ClosingTheChoiceStartsFromTheFreeFirstNumber) {
    Board b(7, false, "", "setting highNumberClassic text 4096\nsetting diamond int 50");
    b.run("wait 0.5\ntap GameBar/OnPauseClicked\nwait 0.5");
    auto d = b.dump();
    EXPECT_EQ(d["diamonds"], 50);
    EXPECT_EQ(d["preview"], 2);
    b.run("taptoplay");
    EXPECT_EQ(b.dump()["state"], "Playing");
}

TEST(DiamondFlight, ACollectedDiamondFliesToTheCounter) {
    Board b;
    // The shot lands on the diamond: one diamond in the wallet, one picture in the air.
    b.run("cell 1 0 diamond\npreview 8\nshoot 1");
    auto d = b.dump();
    EXPECT_EQ(d["diamonds"], 1);
    EXPECT_EQ(d["flights"], 1);
    EXPECT_EQ(d["bar"]["diamonds"], 0);
    b.run("wait 1.5");
    d = b.dump();
    EXPECT_EQ(d["flights"], 0);
    EXPECT_EQ(d["bar"]["diamonds"], 1);
    bool chimed = false;
    for (const auto& s : d["sounds"]) chimed = chimed || s == "Diamond2";
    EXPECT_TRUE(chimed);
}

TEST(DiamondFlight, ARewardBurstLandsEveryPicture) {
    Board b;
    b.inWorld([] { bar().IncreaseDiamond(100, false, false); });
    b.run("wait 0.9");
    EXPECT_GT(b.dump()["flights"].get<int>(), 0);
    b.run("wait 1.5");
    EXPECT_EQ(b.dump()["flights"], 0);
}

// A restored game waits for a tap with its shots held back; the real tap must release them.
TEST(TapToPlay, ARestoredGameIsPlayableAfterTheTap) {
    auto dir = std::filesystem::temp_directory_path() /
               ("zorbly-restoretap-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        Board first(7, true, dir.string());
        first.run("cell 0 0 8\npreview 4\nshoot 2");
    }
    {
        Board second(9, false, dir.string());
        second.run("settle");
        ASSERT_EQ(second.dump()["state"], "TouchToPlay");
        second.run("taptoplay\nshoot 4");
        auto d = second.dump();
        EXPECT_EQ(d["state"], "Playing");
        EXPECT_EQ(d["board"][4].size(), 1u) << "the first shot after the restore fired";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
