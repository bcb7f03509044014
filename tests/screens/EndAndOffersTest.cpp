// What a lost game and a big move open: the continue offer, the result screen, the double
// chance, the compliment with its needle, the achievement and the diamond shop, pressed by
// name as a player presses them.
#include <gtest/gtest.h>

#include "analytics/RemoteConfigManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameScreen.h"
#include "data/GameData.h"
#include "effects/Compliment.h"
#include "engine/Log.h"
#include "gameplay/BoardFixture.h"
#include "progression/StateArchivement.h"
#include "screens/StateContinue.h"
#include "screens/StateEnd.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "skins/BlockUI.h"
#include "support/TempWorld.h"

namespace {

// Rewarded videos that are watched to the end, or closed early.
struct Videos : IAds {
    // Read at the moment a video is shown, so a test can flip it between two taps in the same
    // game.
    bool watched = true;
    bool IsRewardedVideoAvailable() override { return true; }
    void ShowRewardedVideo(std::function<void(bool)> done, const std::string&) override {
        // The verdict is delivered before ShowRewardedVideo returns, so the stub itself adds no
        // frames between the tap and its outcome.
        done(watched);
    }
};

class Offers : public Board {
  public:
    explicit Offers(const std::string& preset = "", const std::string& dir = "")
        : Board(7, true, dir, preset) {
        engine::World::Scope s(app().world());
        core::provide<IAds>(ads);
    }
    std::shared_ptr<Videos> ads = std::make_shared<Videos>();
    template <class F>
    auto in(F f) {
        engine::World::Scope s(app().world());
        return f();
    }
    nlohmann::json popups() { return dump()["popups"]; }
    int diamonds() { return dump()["diamonds"].get<int>(); }
};

// Setting reviveCount by hand lets one game walk the whole price table. Videos are offered for the
// first two continues only, and the row with 6 used shows that the price stays at 1000 once the
// table runs out.
TEST(Continue, OffersFollowTheContinuesUsed) {
    struct Case {
        int used;
        int price, video;
    } const cases[] = {{0, 100, 1}, {1, 200, 1}, {2, 500, 0}, {3, 1000, 0}, {6, 1000, 0}};
    Offers g;
    for (const Case& c : cases) {
        g.in([&] {
            GameManager::instance().play.reviveCount = c.used;
            auto* cont =
                static_cast<StateContinue*>(StateManager::instance()->FindPopup("Continue"));
            // This call recomputes price and video from reviveCount, so it has to come before the
            // two comparisons.
            EXPECT_TRUE(cont->CheckAndUpdateCanShowContinue()) << c.used;
            EXPECT_EQ(cont->price, c.price) << c.used;
            EXPECT_EQ(cont->video, c.video) << c.used;
            return 0;
        });
    }
    g.in([] {
        auto* cont = static_cast<StateContinue*>(StateManager::instance()->FindPopup("Continue"));
        auto& rc = RemoteConfigManager::instance();
        // An offer with neither a gem price nor a video counts as no offer. reviveCount is still 6
        // from the last case, so this single row has to answer for it.
        rc.optionContinue = R"({"data":[{"gem":0,"video":0}]})";
        EXPECT_FALSE(cont->CheckAndUpdateCanShowContinue()) << "no continue on offer";
        // The capture must exist before the broken text is used. Text that does not parse has to
        // end in a refusal and a log line, not in an exception.
        engine::LogCapture log;
        rc.optionContinue = "[[[";
        EXPECT_FALSE(cont->CheckAndUpdateCanShowContinue());
        EXPECT_TRUE(log.contains("OptionContinue"));
        return 0;
    });
}

TEST(Continue, AVideoClosedEarlyRevivesNothing) {
    Offers g;
    g.run("cell 0 0 2\ncell 1 0 4\nsettle");
    g.forceEnd();
    g.run("settle\nwait 0.5");
    ASSERT_EQ(g.popups(), nlohmann::json::array({"Continue"}));
    // With the video closed early the offer stays up and the game remains in End. The same button
    // must then work with a full video, and the final reviveCount of 1 shows that the failed try
    // was not counted.
    g.ads->watched = false;
    g.run("tap Continue/OnPlayOnClicked\nwait 0.5");
    EXPECT_EQ(g.popups(), nlohmann::json::array({"Continue"}));
    EXPECT_EQ(g.dump()["state"], "End");
    g.ads->watched = true;
    g.run("tap Continue/OnPlayOnClicked\nwait 1\nsettle");
    EXPECT_TRUE(g.popups().empty());
    EXPECT_EQ(g.dump()["state"], "Playing");
    EXPECT_EQ(g.dump()["reviveCount"], 1);
}

TEST(Continue, DiamondsPayTheOfferAndAShortWalletOpensTheShop) {
    // The first continue costs 100 and leaves 50 of the 150. The second costs 200, so its button
    // opens the shop on top of the offer and takes nothing.
    Offers g("setting diamond int 150");
    g.forceEnd();
    g.run("settle\nwait 0.5\ncontinue\nsettle");
    EXPECT_EQ(g.diamonds(), 50);
    EXPECT_EQ(g.dump()["state"], "Playing");
    g.forceEnd();
    g.run("settle\nwait 0.5\ntap Continue/OnContinueWithCoinClicked\nwait 0.5");
    EXPECT_EQ(g.popups(), nlohmann::json::array({"Continue", "ShopDiamond"})) << "200 > 50";
    EXPECT_EQ(g.diamonds(), 50);
}

TEST(End, GivingUpShowsTheResultAndKeepsTheBest) {
    for (const char* mode : {"classic", "time"}) {
        Offers g;
        // Shooting a 64 at the column that holds a 64 gives a merge and therefore a score. With a
        // score of zero the comparison with the best would prove nothing, hence the assertion
        // below.
        g.run(std::string("mode ") + mode +
              "\nsettle\ntaptoplay\ncell 0 0 64\npreview 64\nshoot 0");
        const double score = g.dump()["score"].get<double>();
        ASSERT_GT(score, 0) << mode;
        g.forceEnd();
        g.run("settle\nwait 0.5\ntap Continue/OnNothanksClicked\nwait 2");
        EXPECT_EQ(g.popups(), nlohmann::json::array({"End"})) << mode;
        EXPECT_EQ(g.in([] { return GameData::GetHighScore(); }), score) << mode;
        // After the end a new game plays normally: the shield is down and shots fire.
        g.run("restart\nwait 0.5\ntaptoplay\npreview 2\nshoot 2");
        // One block in column 2 is the single shot fired after the restart.
        EXPECT_EQ(g.dump()["board"][2].size(), 1u) << mode;
    }
}

TEST(End, TheBestIsKeptTheMomentTheGameIsLost) {
    Offers g;
    g.run("cell 0 0 64\npreview 64\nshoot 0");
    const double score = g.dump()["score"].get<double>();
    g.forceEnd();  // the program may be killed under the continue offer
    // No command runs between forceEnd and this read, so the best must be stored by the loss
    // itself and not by the result screen.
    EXPECT_EQ(g.in([] { return GameData::GetHighScore(); }), score);
}

// A lost game reaches the result with the banner and its burst only when it beat the best;
// score and best read in one form, beside the highest block; the two share buttons differ.
TEST(End, ANewBestIsCelebratedBesideTheHighestBlock) {
    const struct {
        const char* oldBest;
        bool newBest;
        const char* best;  // as the screen writes it
    } cases[] = {
        {"40", true, "128"}, {"32256", false, "32256"}, {"123456789", false, "123,456,789"}};
    for (const auto& c : cases) {
        Offers g(std::string("setting highscoreClassic text ") + c.oldBest);
        g.run("cell 0 0 64\ncell 1 0 2\npreview 64\nshoot 0");
        ASSERT_EQ(g.dump()["score"].get<double>(), 128) << c.oldBest;
        g.forceEnd();
        g.run("settle\nwait 0.5\ntap Continue/OnNothanksClicked\nwait 2");
        const auto seen = g.dump();
        ASSERT_EQ(seen["popups"], nlohmann::json::array({"End"})) << c.oldBest;
        const auto sounds = seen["sounds"].dump();
        EXPECT_EQ(sounds.find("ConfettiCannons") != std::string::npos, c.newBest) << sounds;
        g.in([&] {
            auto* end = static_cast<StateEnd*>(StateManager::instance()->FindPopup("End"));
            EXPECT_EQ(end->newBestBanner->activeInHierarchy(), c.newBest) << c.oldBest;
            EXPECT_EQ(end->txtScoreTitle->activeInHierarchy(), !c.newBest) << c.oldBest;
            EXPECT_EQ(end->txtScore->text, "128");
            EXPECT_EQ(end->txtBest->text, c.best);
            EXPECT_TRUE(end->highestBlock->activeInHierarchy());
            EXPECT_EQ(end->highestBlock->txtNumber->text, "128");
            EXPECT_NE(StateEnd::ShareLabel(0), std::string(StateEnd::ShareLabel(1)));
            return 0;
        });
    }
}

TEST(DoubleChance, AVideoDoublesTheHighestBlock) {
    Offers g;
    g.run("cell 0 0 2048\ncell 2 0 8\nsettle");
    g.in([] {
        // highestNum is set to agree with the 2048 placed on the board, since the test opens the
        // popup directly instead of reaching it through play.
        GameManager::instance().play.highestNum = 2048;
        StateManager::instance()->LoadPopup("DoubleChance");
        return 0;
    });
    g.run("wait 0.5");
    g.ads->watched = false;
    g.run("tap DoubleChance/OnOkClicked\nwait 0.5");
    EXPECT_EQ(g.popups(), nlohmann::json::array({"DoubleChance"})) << "a video closed early";
    g.ads->watched = true;
    g.run("tap DoubleChance/OnOkClicked\nwait 2");
    // 2048 doubles to 4096 in two places. Checking both catches a block that changes without
    // highestNum following it.
    EXPECT_EQ(g.dump()["board"][0][0], 4096);
    EXPECT_EQ(g.dump()["highestNum"], 4096);
}

// The doubled block is the player's the moment the video ends: a game that stops before the
// block has even popped comes back with it doubled.
TEST(DoubleChance, TheDoubledBlockIsKeptTheMomentTheVideoEnds) {
    const testing_support::ScratchFolder dir;  // outlives both games
    {
        Offers g("", dir.string());
        g.run("cell 4 0 2048\ncell 1 0 1024\npreview 1024\nshoot 1\nwait 1");
        ASSERT_EQ(g.popups(), nlohmann::json::array({"DoubleChance"}));
        g.run("tap DoubleChance/OnOkClicked");
    }
    Board again(8, false, dir.string());
    again.run("wait 1");
    auto d = again.dump();
    EXPECT_EQ(d["board"][1].dump(), "[4096]");
    EXPECT_EQ(d["board"][4].dump(), "[2048]");
    EXPECT_EQ(d["highestNum"], 4096);
}

// The offer a collected diamond brings pays its video's prize into the wallet and the bank at
// once, and only once: the offer stays a moment after paying, and a tap there pays nothing.
TEST(PiggyOffer, ItsVideoPaysTheWalletAndTheBankOnce) {
    Offers g("setting diamond int 10");
    g.run("cell 0 0 4\npreview 4 diamond\nshoot 0\nwait 1.5");
    const int prize = g.in([] { return StateManager::instance()->stateGame->piggyBankPrize; });
    ASSERT_GT(prize, 0);
    g.run("tap Game/OnPiggyBankClicked");
    EXPECT_EQ(g.diamonds(), 11 + prize);
    EXPECT_EQ(g.dump()["piggy"]["amount"], prize);
    g.run("wait 0.5\ntap Game/OnPiggyBankClicked\nwait 2");
    EXPECT_EQ(g.diamonds(), 11 + prize);
    EXPECT_EQ(g.dump()["piggy"]["amount"], prize);
    EXPECT_TRUE(g.popups().empty());
    EXPECT_EQ(g.in([] { return core::hook<IGameScreen>().PiggyOfferOpen(); }), false);
}

// The zones mirror each other around 0.5: 0.42 and 0.58 both give 8, or 7 with the flag set. The
// flag never raises a value in these rows, and at the centre both variants give 8.
TEST(Compliment, TheNeedlesZones) {
    struct Case {
        float p;
        int big, small;
    } const cases[] = {{62.f / 1120, 5, 5}, {0.2f, 6, 6}, {0.3f, 7, 6}, {0.42f, 8, 7}, {0.5f, 8, 8},
                       {0.58f, 8, 7},       {0.7f, 7, 6}, {0.8f, 6, 6}, {0.95f, 5, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(Compliment::MultiplierAt(c.p, false), c.big) << c.p;
        EXPECT_EQ(Compliment::MultiplierAt(c.p, true), c.small) << c.p;
    }
}

TEST(Compliment, ClaimsPayOnceAndTheVideoPaysWhatTheNeedleShows) {
    struct Case {
        const char* button;
        bool watched;
        bool byNeedle;
    } const cases[] = {{"OnOKClick", true, false}, {"OnTripleClick", true, true}};
    for (const Case& c : cases) {
        Offers g;
        // The shot joins two blocks of 1024, a move big enough to bring up the compliment without
        // a further wait.
        g.run("cell 0 0 1024\ncell 1 0 1024\npreview 1024\nshoot 0");
        ASSERT_EQ(g.popups(), nlohmann::json::array({"Compliment"}));
        // Taken once the popup is up, so anything the move itself might earn is not mistaken for
        // the payout.
        const int before = g.diamonds();
        int multiplier = 1;
        // The needle is read directly before the tap with no wait between, because the payout must
        // match the position at the press.
        if (c.byNeedle) multiplier = g.dump()["needle"].get<int>();
        g.run(std::string("tap Compliment/") + c.button);
        const int paid = g.diamonds() - before;
        g.run(std::string("tap Compliment/") + c.button +
              "\nwait 2");  // the second tap pays nothing
        EXPECT_EQ(g.diamonds() - before, paid) << c.button;
        // The base reward is 15: the plain button pays exactly that, while a needle showing 6 pays
        // 90.
        EXPECT_EQ(paid, 15 * multiplier) << c.button;
        EXPECT_TRUE(g.popups().empty()) << c.button;
    }
    Offers early;
    early.run("cell 0 0 1024\ncell 1 0 1024\npreview 1024\nshoot 0");
    early.ads->watched = false;
    const int before = early.diamonds();
    early.run("tap Compliment/OnTripleClick\nwait 0.5");
    EXPECT_EQ(early.diamonds(), before);
    EXPECT_EQ(early.popups(), nlohmann::json::array({"Compliment"})) << "it stays";
}

TEST(Archivement, ShowsTheNumbersThatComeAndGo) {
    // Only numbers that really leave: never the new smallest one, which stays.
    struct Case {
        const char* board;
        const char* added;
        const char* gone;
        const char* alsoGone;  // "" when one number leaves
    } const cases[] = {
        {"cell 0 0 8192\ncell 3 0 2\npreview 8192\nshoot 0", "128", "2", ""},  // one power
        {"cell 0 0 8192\ncell 2 0 8192\ncell 3 0 4\npreview 8192\nshoot 1", "256", "4", ""},  // two
        {"cell 0 0 8192\ncell 2 0 8192\ncell 3 0 4\ncell 4 0 2\npreview 8192\nshoot 1", "256", "4",
         "2"},
    };
    for (const Case& c : cases) {
        Offers g;
        g.run(c.board);
        g.run("tap Compliment/OnOKClick\nwait 2");
        ASSERT_EQ(g.popups(), nlohmann::json::array({"Archivement"})) << c.added;
        g.in([&] {
            auto* a =
                static_cast<StateArchivement*>(StateManager::instance()->FindPopup("Archivement"));
            EXPECT_EQ(a->blockAddedUINew->txtNumber->text, c.added);
            EXPECT_EQ(a->blockEliUI->txtNumber->text, c.gone);
            const bool two = *c.alsoGone != 0;
            EXPECT_EQ(a->blockEliUINext->activeSelf(), two) << c.gone;
            if (two) {
                EXPECT_EQ(a->blockEliUINext->txtNumber->text, c.alsoGone);
            }
            return 0;
        });
        g.run("achievement\nsettle");
        EXPECT_EQ(g.dump()["state"], "Playing");
    }
}

TEST(ShopDiamond, OneFreeVideoPerOpening) {
    Offers g;
    const int before = g.diamonds();
    g.run("popup ShopDiamond\nwait 0.5\ntap ShopDiamond/DiamondVideoWatch\nwait 0.5");
    EXPECT_EQ(g.diamonds(), before + 100);
    // The driver answers a successful tap with an empty string, so a non-empty answer means that
    // the press was refused.
    EXPECT_NE(g.driver().execute("tap ShopDiamond/DiamondVideoWatch"), "") << "gone until reopened";
    g.run(
        "close\nwait 0.5\npopup ShopDiamond\nwait 0.5\ntap ShopDiamond/DiamondVideoWatch\nwait "
        "0.5");
    // Two rewards of 100 in total: the refused tap in between added nothing, and reopening the
    // shop brought the video back.
    EXPECT_EQ(g.diamonds(), before + 200);
}

}  // namespace
