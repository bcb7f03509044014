// The game bar's close over the rating prompt and the pause screen, the pause screen's ways
// out while the piggy-bank offer shows, and the offer itself, all through the player's taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Constant.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameScreen.h"
#include "engine/Camera.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "gameplay/BoardFixture.h"
#include "gameplay/GameManager.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "screens/StatePause.h"
#include "support/TempWorld.h"

namespace {

// Press and release at a point of the canvas (y up, as elements' rectangles are).
std::string tapAt(engine::Vec2 p) {
    const std::string at =
        std::to_string(p.x) + " " + std::to_string(engine::Camera::kRefHeight - p.y);
    return "press " + at + "\nrelease " + at;
}

// A shot whose merge makes a new highest number and asks for a rating before its praise.
void shootWithRating(Board& b, const std::string& setup) {
    b.run(setup);
    b.reseedForRating();
    b.run(tapCell(b, 0, 1));
    b.run("settle\nwait 0.5");
}

TEST(RateUs, TheCloseResumesTheTurnUpToTheAchievement) {
    // 16384 raises the range of new numbers: the turn waits in PrepareToRemove for the
    // rating, then the praise, then the achievement, whose close removes the small blocks.
    Board b;
    b.run("cell 1 0 2\ncell 2 0 4");
    shootWithRating(b, "cell 0 0 8192\npreview 8192");
    ASSERT_EQ(b.topPopup(), "RateUs");
    ASSERT_EQ(b.dump()["state"], "PrepareToRemove");
    b.waitForInput();
    b.run("tap RateUs/OnCloseClicked\nwait 1");
    ASSERT_EQ(b.topPopup(), "Compliment");
    b.waitForInput();
    b.run("tap Compliment/OnOKClick\nwait 2");
    ASSERT_EQ(b.topPopup(), "Archivement");
    b.waitForInput();
    b.run("tap Archivement/OnCloseClicked\nwait 2\nsettle");
    auto d = b.dump();
    EXPECT_EQ(d["popups"], nlohmann::json::array());
    EXPECT_EQ(d["state"], "Playing");
    EXPECT_EQ(d["botLimit"], 2) << "the 2 left the range";
    EXPECT_EQ(d["board"][1].dump(), "[]") << "the small blocks were removed";
    const std::string column4 = d["board"][4].dump();
    b.run("shoot 4");
    EXPECT_NE(b.dump()["board"][4].dump(), column4) << "shots are taken again";
}

TEST(Pause, TheCloseTakesDownTheRestartQuestionFirst) {
    Board b;
    b.run(
        "cell 0 0 512\nsettle\ntap GameBar/OnPauseClicked\nwait 0.5\n"
        "tap Pause/OnReplayClicked\nwait 0.5");
    auto question = [&b] {
        return b.inWorld([] {
            return static_cast<StatePause*>(StateManager::instance()->FindPopup("Pause"))
                ->IsRestartConfirmShowing();
        });
    };
    ASSERT_TRUE(question());
    b.waitForInput();
    b.run("close\nwait 0.5");
    EXPECT_FALSE(question());
    EXPECT_EQ(b.dump()["popups"], nlohmann::json({"Pause"}));
    b.waitForInput();
    b.run("tap Pause/OnCloseClicked\nwait 0.5");
    auto d = b.dump();
    EXPECT_EQ(d["popups"], nlohmann::json::array());
    EXPECT_EQ(d["timeScale"], 1.0);
    EXPECT_EQ(d["board"][0].dump(), "[512]") << "the game goes on";
}

TEST(Pause, ResumeGoesOnWithTheSameGame) {
    Board b;
    b.run("cell 0 0 512\nsettle\ntap GameBar/OnPauseClicked\nwait 0.5");
    ASSERT_EQ(b.dump()["popups"], nlohmann::json({"Pause"}));
    EXPECT_EQ(b.dump()["timeScale"], 0.0);
    b.waitForInput();
    b.run("tap Pause/OnResumeClicked\nwait 0.5");
    auto d = b.dump();
    EXPECT_EQ(d["popups"], nlohmann::json::array());
    EXPECT_EQ(d["timeScale"], 1.0);
    EXPECT_EQ(d["board"][0].dump(), "[512]") << "the game is the one that was paused";
    const std::string column4 = d["board"][4].dump();
    b.run("shoot 4");
    EXPECT_NE(b.dump()["board"][4].dump(), column4) << "shots are taken again";
}

// ---------------------------------------------------------------- the piggy-bank offer

// Rewarded videos the test answers; each request is recorded with its placement.
struct Videos : IAds {
    bool watched = false;
    std::vector<std::string> asked;
    bool IsRewardedVideoAvailable() override { return true; }
    void ShowRewardedVideo(std::function<void(bool)> done, const std::string& where) override {
        asked.push_back(where);
        done(watched);
    }
};

class Offer : public Board {
  public:
    explicit Offer(std::string dir = "", bool tapToPlay = true)
        : Board(7, tapToPlay, std::move(dir)) {
        engine::World::Scope s(app().world());
        core::provide<IAds>(videos);
    }
    std::shared_ptr<Videos> videos = std::make_shared<Videos>();

    /// A diamond rides in on the waiting block and a merge collects it: the offer slides in.
    void open() {
        run("settle\npreview 4");
        ASSERT_TRUE(inWorld([] { return GameManager::instance().SpawnDiamond(); }));
        run("shoot 3\npreview 4\nshoot 3\nwait 1.2");
        ASSERT_TRUE(isOpen());
    }
    bool isOpen() {
        return inWorld([] { return core::hook<IGameScreen>().PiggyOfferOpen(); });
    }
    StateGame& game() { return *StateManager::instance()->stateGame; }
    engine::Rect card() {
        return inWorld([this] { return game().RectPiggyBankMovePart->canvasRect(); });
    }
    /// The bank's fill as the game screen's piggy-bank button shows it.
    std::string shown() {
        return inWorld([this] { return game().piggyProgressText->text; });
    }
    int bank() { return dump()["piggy"]["amount"].get<int>(); }
};

TEST(PiggyOffer, TheWholeCardStartsItsVideoAndLiesClearOfTheBoard) {
    Offer g;
    g.open();
    const engine::Rect r = g.card();
    // Every settled cell of the board (rows 0 to 6) stays uncovered.
    engine::Camera cam;
    const float holder = g.dump()["holderY"].get<float>();
    const float half = Constant::ROW_WIDTH * cam.pixelsPerUnit() / 2;
    for (int col = 0; col < Constant::MAX_COLLUMN; ++col)
        for (int row = 0; row <= 6; ++row) {
            const engine::Vec2 c = cam.worldToCanvas(
                {GameManager::GetBlockX(col), holder - GameManager::GetBlockY(row)});
            const bool overlaps = c.x + half > r.x && c.x - half < r.x + r.w && c.y + half > r.y &&
                                  c.y - half < r.y + r.h;
            EXPECT_FALSE(overlaps) << "the card covers column " << col << " row " << row;
        }
    // A tap anywhere on the card asks for the offer's video: its corners, its middle, the
    // prize and countdown, and the bank on it. A video not watched leaves the offer running.
    const engine::Vec2 points[] = {{r.x + 12, r.y + 12},           {r.x + r.w - 12, r.y + 12},
                                   {r.x + 12, r.y + r.h - 12},     {r.x + r.w - 12, r.y + r.h - 12},
                                   {r.x + r.w / 2, r.y + r.h / 2}, {r.x + 90, r.y + r.h / 2},
                                   {r.x + r.w - 90, r.y + r.h / 2}};
    for (const engine::Vec2& p : points) {
        const size_t before = g.videos->asked.size();
        g.run(tapAt(p) + "\nwait 0.1");
        ASSERT_EQ(g.videos->asked.size(), before + 1) << "a tap at " << p.x << " " << p.y;
        EXPECT_EQ(g.videos->asked.back(), "PiggyBank");
        EXPECT_TRUE(g.isOpen());
    }
    EXPECT_EQ(g.dump()["board"].dump(), "[[],[],[],[8],[]]") << "no tap reached the board";
    // Scripts find it by its name, beside the bank's own button.
    g.takeOutput();
    g.run("buttons");
    const auto paths = nlohmann::json::parse(g.takeOutput());
    for (const char* path : {"Game/OnPiggyBankFreeVideoClicked", "Game/OnPiggyBankClicked"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;

    // Watched to the end: the prize is paid, and a second later it goes into the bank too.
    const int diamonds = g.dump()["diamonds"].get<int>(), bank = g.bank();
    g.videos->watched = true;
    g.run(tapAt(r.center()) + "\nwait 0.1");
    const int prize = g.dump()["diamonds"].get<int>() - diamonds;
    EXPECT_GE(prize, 50);
    EXPECT_LE(prize, 200);
    g.run("wait 3");
    EXPECT_FALSE(g.isOpen());
    EXPECT_EQ(g.bank(), bank + prize);
    EXPECT_EQ(g.shown(), std::to_string(bank + prize) + "/2000");
    // The card is gone: its place is the board's again.
    const size_t asked = g.videos->asked.size();
    g.run(tapAt(r.center()) + "\nwait 0.1");
    EXPECT_EQ(g.videos->asked.size(), asked);
}

TEST(PiggyOffer, ATapWhileTheCardFadesInPaysThePrizeItShows) {
    Offer g;
    g.run("settle\npreview 4");
    ASSERT_TRUE(g.inWorld([] { return GameManager::instance().SpawnDiamond(); }));
    g.run("shoot 3\npreview 4\nshoot 3");
    // Caught mid-way: the card is nearly in place and still fading in.
    auto alpha = [&g] {
        return g.inWorld([&g] { return g.game().RectPiggyBankMovePart->groupAlpha; });
    };
    for (int i = 0; i < 200 && alpha() < 0.6f; ++i) g.run("wait 0.02");
    ASSERT_TRUE(g.isOpen());
    ASSERT_LT(alpha(), 1.f);
    const std::string shown = g.inWorld([&g] { return g.game().PiggyBankPrizeText->text; });
    const int diamonds = g.dump()["diamonds"].get<int>();
    g.videos->watched = true;
    g.run("tap Game/OnPiggyBankFreeVideoClicked\nwait 0.1");
    ASSERT_EQ(g.videos->asked.size(), 1u) << "the tap reached the card";
    const int paid = g.dump()["diamonds"].get<int>() - diamonds;
    EXPECT_GE(paid, 50);
    EXPECT_LE(paid, 200);
    const std::string after = g.inWorld([&g] { return g.game().PiggyBankPrizeText->text; });
    EXPECT_EQ(after, shown) << "the card's prize changed after the tap";
    EXPECT_NE(shown.find("+" + std::to_string(paid)), std::string::npos)
        << "shown " << shown << ", paid " << paid;
}

TEST(PiggyOffer, PausesWayOutOfTheGameTakesItDownWithoutAnimation) {
    const struct {
        const char* button;
        const char* leave;  // back to play from where the button led
    } cases[] = {
        {"Pause/OnHomeClicked", "closeall\nwait 0.5\ntap Home/OnPlayClicked\nwait 0.5"},
        {"Pause/OnReplayClicked", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Offer g;
        g.open();
        const int bank = g.bank();
        g.run(std::string("tap GameBar/OnPauseClicked\nwait 0.5\ntap ") + c.button + "\nwait 0.5");
        EXPECT_FALSE(g.isOpen());
        EXPECT_EQ(g.inWorld([&g] { return g.game().RectPiggyBankMovePart->groupAlpha; }), 0.f)
            << "gone at once";
        g.run(c.leave);
        ASSERT_EQ(g.dump()["popups"], nlohmann::json::array());
        EXPECT_FALSE(g.isOpen()) << "not back with the next game";
        // Without animation it sends nothing into the bank, not even once its time is up.
        g.run("wait 35");
        EXPECT_EQ(g.bank(), bank);
        EXPECT_EQ(g.videos->asked, std::vector<std::string>{});
    }
}

TEST(PiggyOffer, TheGameScreensBankShowsTheStoredFillFromTheStart) {
    testing_support::ScratchFolder dir;
    int stored = 0;
    {
        Offer first(dir.string());
        first.run("setting PiggyBankProgress int 1000");
        first.open();
        first.run("wait 32");  // the offer runs out and sends its prize into the bank
        stored = first.bank();
        ASSERT_GT(stored, 1000);
        EXPECT_EQ(first.shown(), std::to_string(stored) + "/2000");
    }
    // The next start restores the game, which waits for its tap.
    Offer again(dir.string(), false);
    EXPECT_EQ(again.shown(), std::to_string(stored) + "/2000");
}

}  // namespace
