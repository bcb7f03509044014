// The hammer, the spanner, the double chance and the diamonds on the board, played through the
// pointer path as a player plays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "BoardFixture.h"
#include "core/Hook.h"
#include "core/IBoosterOverlay.h"
#include "core/IGameScreen.h"
#include "engine/Camera.h"
#include "gameplay/Block.h"
#include "screens/BoosterButton.h"
#include "screens/BoosterOverlay.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"

namespace {

// Compares the JSON entries with the name directly. The dump is const, so "sounds" must exist in
// it: a const lookup does not add a missing key.
bool hasSound(const nlohmann::json& d, const std::string& name) {
    const auto& s = d["sounds"];
    return std::find(s.begin(), s.end(), name) != s.end();
}

// One row is a full use of a tool: setup, button, picks, closing taps, then the board and wallet
// that must result. Names go to the test runner unchanged, so they must be plain identifiers.
struct BoosterCase {
    const char* name;
    const char* setup;  ///< cells and wallet
    // Also selects the expectations: OnHammerClicked means the hammer, any other button is checked
    // as the spanner.
    const char* button;
    std::vector<std::pair<int, int>> picks;  ///< cells tapped while the booster waits
    const char* after;                       ///< taps once the picks are made ("" for none)
    const char* board;                       ///< the board once settled
    int diamondsAfter;
    // A setup that does not set the free count starts with one free use, which is why the
    // cancelled cases still expect 1.
    int freeAfter;
    // The price of the next paid use. A free use leaves it at its base, 100 for the hammer and 150
    // for the spanner; a paid one adds 10.
    int priceAfter;
};

class BoosterCases : public ::testing::TestWithParam<BoosterCase> {};

TEST_P(BoosterCases, PlayThroughThePointer) {
    const BoosterCase& c = GetParam();
    Board b;
    // The pause lets the booster mode open before the first pick; the check on the active mode
    // below depends on it.
    b.run(std::string(c.setup) + "\nsettle\ntap Game/" + c.button + "\nwait 0.4");
    const bool hammer = std::string(c.button) == "OnHammerClicked";
    EXPECT_EQ(b.dump()["boosters"]["active"], hammer ? "UseBoosterRemove" : "UseBoosterSwap");
    // Each tap is worked out just before it is played, and the short wait separates it from the
    // next pick.
    for (auto [col, row] : c.picks) b.run(tapCell(b, col, row) + "\nwait 0.1");
    // An empty string means the case has no closing taps, so nothing is run.
    if (*c.after) b.run(c.after);
    // A swap shows its new numbers only 3 s after the second pick, so settling at once could look
    // at the board too early. Merges that follow the change are then played out.
    b.run("wait 3\nsettle");
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), c.board);
    EXPECT_EQ(d["state"], "Playing");
    // JSON null: no mode may stay open, whether the booster was used or cancelled.
    EXPECT_EQ(d["boosters"]["active"], nullptr);
    EXPECT_EQ(d["diamonds"], c.diamondsAfter);
    const auto& tool = d["boosters"][hammer ? "hammer" : "spanner"];
    EXPECT_EQ(tool["free"], c.freeAfter);
    EXPECT_EQ(tool["price"], c.priceAfter);
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The cover while a booster waits: the lifted button stays on screen and clear of the other
// booster, there is one tool on it (the flying one waits for a block), and the close is
// clear of the piggy bank.
TEST(BoosterCover, TheLiftedButtonAndTheCloseKeepClearOfTheOthers) {
    for (const char* button : {"OnHammerClicked", "OnSpannerClicked"}) {
        Board b;
        b.run("setting diamond int 500\ncell 0 0 8\ncell 1 0 2\nsettle\ntap Game/" +
              std::string(button) + "\nwait 0.5");
        const bool hammer = std::string(button) == "OnHammerClicked";
        b.inWorld([&] {
            StateGame& game = *StateManager::instance()->stateGame;
            auto& cover = dynamic_cast<BoosterOverlay&>(core::hook<IBoosterOverlay>());
            ASSERT_TRUE(cover.IsOpen()) << button;
            const engine::Rect lifted = (hammer ? game.Booster01 : game.Booster02)->canvasRect();
            const engine::Rect other = (hammer ? game.Booster02 : game.Booster01)->canvasRect();
            EXPECT_FALSE(overlap(lifted, other)) << button;
            EXPECT_GE(lifted.x, 0) << button;
            EXPECT_LE(lifted.x + lifted.w, engine::Camera::kRefWidth) << button;
            EXPECT_FALSE((hammer ? cover.rectHammer : cover.rectSpanner)->activeInHierarchy())
                << button << ": a second tool floats beside the lifted one";
            EXPECT_FALSE(overlap(cover.closeButton->canvasRect(), game.ButtonPiggy->canvasRect()))
                << button;
            EXPECT_FALSE(overlap(cover.closeButton->canvasRect(), lifted)) << button;
        });
        // A block chosen: the tool flies out to it.
        b.run(tapCell(b, 0, 0) + "\nwait 0.2");
        b.inWorld([&] {
            auto& cover = dynamic_cast<BoosterOverlay&>(core::hook<IBoosterOverlay>());
            if (hammer) {
                EXPECT_TRUE(cover.rectHammer->activeInHierarchy());
            }
        });
    }
}

// The paid rows follow the money. The hammer takes 100 from 250, leaves 150 and then costs 110.
// The spanner takes 150 from exactly 150, so a wallet that just covers the price is enough, and
// then costs 160. In the row that picks one block twice, 8 2 32 becomes 8 32 2, which shows that
// the deselected 8 took no part in the swap.
INSTANTIATE_TEST_SUITE_P(
    Boosters, BoosterCases,
    ::testing::Values(
        // The 2 goes; the 8 below moves up against the 8 above and they merge.
        BoosterCase{"SmashOpensAGapThatClosesAndMerges",
                    "setting diamond int 500\ncell 0 0 8\ncell 0 1 2\ncell 0 2 8",
                    "OnHammerClicked",
                    {{0, 1}},
                    "",
                    "[[16],[],[],[],[]]",
                    500,
                    0,
                    100},
        // 2 4 2 becomes 4 2 2: the 2s merge into a 4 that meets the other 4.
        BoosterCase{"SwapMakesAMerge",
                    "setting diamond int 500\ncell 0 0 2\ncell 1 0 4\ncell 2 0 2",
                    "OnSpannerClicked",
                    {{0, 0}, {1, 0}},
                    "",
                    "[[],[8],[],[],[]]",
                    500,
                    0,
                    150},
        BoosterCase{"PaidHammerRaisesThePrice",
                    "setting freeHammer int 0\nsetting diamond int 250\ncell 3 0 4\ncell 3 1 8",
                    "OnHammerClicked",
                    {{3, 0}},
                    "",
                    "[[],[],[],[8],[]]",
                    150,
                    0,
                    110},
        BoosterCase{"PaidSpannerRaisesThePrice",
                    "setting freeSpanner int 0\nsetting diamond int 150\ncell 0 0 4\ncell 1 0 8",
                    "OnSpannerClicked",
                    {{0, 0}, {1, 0}},
                    "",
                    "[[8],[4],[],[],[]]",
                    0,
                    0,
                    160},
        // Pressing the lifted button again, or the cover's close button, costs nothing.
        BoosterCase{"HammerCancelledByItsButton",
                    "setting diamond int 500\ncell 0 0 8\ncell 0 1 2",
                    "OnHammerClicked",
                    {},
                    "tap BoosterOverlay/OnHammerClicked",
                    "[[8,2],[],[],[],[]]",
                    500,
                    1,
                    100},
        BoosterCase{"SpannerCancelledAfterItsFirstBlock",
                    "setting diamond int 500\ncell 0 0 8\ncell 1 0 2",
                    "OnSpannerClicked",
                    {{0, 0}},
                    "tap BoosterOverlay/Close",
                    "[[8],[2],[],[],[]]",
                    500,
                    1,
                    150},
        // The same block twice deselects it; the next two picks swap.
        BoosterCase{"SameBlockTwiceWaitsForANewFirst",
                    "setting diamond int 500\ncell 0 0 8\ncell 1 0 2\ncell 2 0 32",
                    "OnSpannerClicked",
                    {{0, 0}, {0, 0}, {1, 0}, {2, 0}},
                    "",
                    "[[8],[32],[2],[],[]]",
                    500,
                    0,
                    150},
        // A release beside the blocks picks nothing and the mode stays open.
        BoosterCase{"ReleaseOffTheBlocksKeepsWaiting",
                    "setting diamond int 500\ncell 0 0 8",
                    "OnHammerClicked",
                    {{4, 3}, {0, 0}},
                    "",
                    "[[],[],[],[],[]]",
                    500,
                    0,
                    100}),
    [](const auto& info) { return std::string(info.param.name); });

// The wallet is one diamond short of the base price of 100, and the free use is taken away so that
// payment is the only way in.
TEST(Boosters, ShortWalletOpensTheShopAndChargesNothing) {
    Board b;
    b.run("setting freeHammer int 0\nsetting diamond int 99\ncell 0 0 8\nsettle");
    // The button opens the shop instead of the mode; the state stays Playing and the 99 diamonds
    // are untouched.
    b.run("tap Game/OnHammerClicked\nwait 0.5");
    auto d = b.dump();
    EXPECT_EQ(d["popups"].dump(), "[\"ShopDiamond\"]");
    EXPECT_EQ(d["state"], "Playing");
    EXPECT_EQ(d["diamonds"], 99);
    // A control that calls the mode directly is refused too: the use could not be paid.
    b.run("closeall\nwait 0.5");
    b.inWorld([] { EXPECT_EQ(GameManager::instance().UseBoosterRemove(), "Please try later"); });
}

TEST(Boosters, ButtonsUnderTheCoverOpenNothingWhileItWaits) {
    Board b;
    b.run("cell 0 0 8\nsettle\ntap Game/OnHammerClicked\nwait 0.4");
    // The piggy bank's button, sunk under the veil (the bar's pause spot is the cover's close).
    const auto piggy = b.inWorld(
        [] { return StateManager::instance()->stateGame->ButtonPiggy->canvasRect().center(); });
    const std::string at =
        std::to_string(piggy.x) + " " + std::to_string(engine::Camera::kRefHeight - piggy.y);
    b.run("press " + at + "\nrelease " + at + "\nwait 0.5");
    auto d = b.dump();
    EXPECT_EQ(d["popups"].dump(), "[]");
    EXPECT_EQ(d["boosters"]["active"], "UseBoosterRemove");
    b.run("tap BoosterOverlay/Close\nwait 0.5\ntap GameBar/OnPauseClicked\nwait 0.5");
    EXPECT_EQ(b.dump()["popups"].dump(), "[\"Pause\"]");
}

// The argument is the number of paid uses so far. The hammer costs 100 + 10 * n up to 200, reached
// at n = 10; the spanner costs 150 + 10 * n up to 300, reached at n = 15. The samples sit one step
// below each cap, on it and far beyond it.
TEST(Boosters, PricesRiseByTenUpToTheirCaps) {
    Board b;
    b.inWorld([] {
        EXPECT_EQ(GameManager::HammerPrice(0), 100);
        EXPECT_EQ(GameManager::HammerPrice(9), 190);
        EXPECT_EQ(GameManager::HammerPrice(10), 200);
        EXPECT_EQ(GameManager::HammerPrice(40), 200);
        EXPECT_EQ(GameManager::SpannerPrice(14), 290);
        EXPECT_EQ(GameManager::SpannerPrice(15), 300);
        EXPECT_EQ(GameManager::SpannerPrice(99), 300);
    });
}

// The operators' discount is a percentage, read from the remote document as a run reads it:
// a paid hammer and a paid spanner cost the discounted price, and the label shows the value.
TEST(Boosters, TheRemoteDiscountIsAPercentage) {
    struct Case {
        const char* percent;  ///< as the remote document holds it
        int hammer, spanner;  ///< the first paid use of each
        int nextHammer;       ///< the second hammer (110 before the discount)
        const char* label;    ///< "" when it is hidden
    } const cases[] = {
        {"0", 100, 150, 110, ""},   {"12.5", 87, 131, 96, "-12.5%"},   {"15", 85, 127, 93, "-15%"},
        {"50", 50, 75, 55, "-50%"}, {"33.333", 66, 100, 73, "-33.3%"}, {"100", 0, 0, 0, "-100%"},
    };
    const auto dir =
        std::filesystem::temp_directory_path() / ("zorbly-discount-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        std::ofstream(dir / "remote.json") << "{\"BoosterDiscountPercent\":" << c.percent << "}";
        std::ofstream(dir / "config.json")
            << nlohmann::json{{"remoteConfig",
                               {{"address", "file://" + (dir / "remote.json").string()}}}}
                   .dump();
        Board b(7, true, "",
                "setting freeHammer int 0\nsetting freeSpanner int 0\nsetting diamond int 1000",
                true, (dir / "config.json").string());
        b.run("cell 0 0 8\ncell 0 1 2\ncell 2 0 4\ncell 3 0 8\nsettle");
        b.run("tap Game/OnHammerClicked\nwait 0.4\n" + tapCell(b, 0, 1) + "\nwait 3\nsettle");
        EXPECT_EQ(b.dump()["diamonds"], 1000 - c.hammer);
        b.run("tap Game/OnSpannerClicked\nwait 0.4\n" + tapCell(b, 2, 0) + "\nwait 0.1\n" +
              tapCell(b, 3, 0) + "\nwait 3\nsettle");
        auto d = b.dump();
        EXPECT_EQ(d["diamonds"], 1000 - c.hammer - c.spanner);
        EXPECT_EQ(d["boosters"]["hammer"]["price"], c.nextHammer);
        b.inWorld([&] {
            const BoosterButton& hammer = *StateManager::instance()->stateGame->Booster01;
            EXPECT_EQ(hammer.price, c.nextHammer);
            EXPECT_EQ(hammer.txtDiscount->activeSelf() ? hammer.txtDiscount->text : "", c.label);
        });
    }
    std::filesystem::remove_all(dir);
}

// A swap takes two picks but is one use, so the quest must advance by 1 and not by 2.
TEST(Boosters, EachUseCountsOnceForTheQuests) {
    Board b;
    // The whole script is put together before any of it runs, so the tap positions cannot depend
    // on the blocks it places.
    b.run(
        "setting diamond int 500\ncell 0 0 8\ncell 1 0 2\nsettle\ntap Game/OnSpannerClicked\n"
        "wait 0.4\n" +
        tapCell(b, 0, 0) + "\nwait 0.1\n" + tapCell(b, 1, 0) + "\nwait 3\nsettle");
    const auto quests = b.dump()["quests"];  // kept alive while it is walked
    for (const auto& q : quests)
        if (q["id"] == "UseSpanner") {
            EXPECT_EQ(q["progress"], 1);
        }
}

TEST(Boosters, CountsAndPricesCarryThroughTheSavedGame) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::string dir =
        std::filesystem::temp_directory_path() / ("zorbly-boosters-" + std::to_string(::getpid()));
    // A folder left by an aborted run with the same id would otherwise be restored as this game.
    std::filesystem::remove_all(dir);
    {
        // The scopes make the first board go away before the second opens the same folder, as two
        // runs of the program would.
        Board b(7, true, dir);
        // A merge first: a game without a score is not kept.
        b.run(
            "setting freeHammer int 0\nsetting diamond int 500\ncell 0 0 4\ncell 3 0 16\n"
            "preview 4\nshoot 0");
        // With no free hammer left this use is paid, which raises the stored count to 1 and the
        // price from 100 to 110. It smashes the 16 in column 3, so only the merged 8 is there to
        // be restored.
        b.run("tap Game/OnHammerClicked\nwait 0.4\n" + tapCell(b, 3, 0) + "\nwait 3\nsettle");
        EXPECT_EQ(b.dump()["boosters"]["hammer"]["price"], 110);
        // Going to the background writes the game, which has a score from the merge by now.
        b.run("background");
    }
    {
        Board b(7, false, dir);
        b.run("settle");
        auto d = b.dump();
        EXPECT_EQ(d["board"].dump(), "[[8],[],[],[],[]]");
        EXPECT_EQ(d["boosters"]["hammer"]["price"], 110);
        // The spanner was never used, so its price comes back at the base.
        EXPECT_EQ(d["boosters"]["spanner"]["price"], 150);
    }
    std::filesystem::remove_all(dir);
    // A stored count past the cap restores at the highest price.
    Board c(
        7, false, "",
        R"(setting gameDataClassic text {"hammerCount":12,"SpannerCount":3,"score":8,"currentNumIndex":1,"nextIndex":1,"blocks":[{"col":0,"row":0,"index":3,"isCoin":false}],"highestNum":8})"
        "\nsetting freeHammer int 0\nsetting freeSpanner int 0\n");
    c.run("settle");
    // Twelve uses would give 100 + 120 = 220, which the cap cuts to 200. The spanner's three uses
    // stay below its cap: 150 + 30 = 180.
    EXPECT_EQ(c.dump()["boosters"]["hammer"]["price"], 200);
    EXPECT_EQ(c.dump()["boosters"]["spanner"]["price"], 180);
}

// ---------------------------------------------------------------- doubling

TEST(Boosters, DoubleChanceDoublesTheHighestBlock) {
    Board b;
    b.run("cell 0 0 1024\ncell 1 0 4\nsettle");
    b.inWorld([] { GameManager::instance().DoubleHighestBlock(); });
    // The wait covers the doubling itself; popups that the new number brings up are closed before
    // the dump.
    b.run("wait 1.5\nsettle\ncloseall\nwait 0.5");
    auto d = b.dump();
    EXPECT_EQ(d["board"][0].dump(), "[2048]");
    EXPECT_EQ(d["highestNum"], 2048);
    EXPECT_EQ(d["botLimit"], 1);  // 2^11 is below the first rise
}

// Doubling 8192 gives 16384 = 2^14, the first number that lifts the lower limit. A block that
// grows by doubling has to raise the range just as one that grows by a merge.
TEST(Boosters, DoubleChanceRaisesTheRangeWhenItReachesTheNextLevel) {
    Board b;
    b.run("cell 0 0 8192\ncell 1 0 2\nsettle");
    const int before = b.dump()["botLimit"].get<int>();
    b.inWorld([] { GameManager::instance().DoubleHighestBlock(); });
    // The script neither settles nor closes a popup, so the limit has to rise within this time by
    // itself.
    b.run("wait 1.5");
    auto d = b.dump();
    EXPECT_EQ(d["highestNum"], 16384);
    EXPECT_EQ(d["board"][0].dump(), "[16384]");
    EXPECT_GT(d["botLimit"].get<int>(), before);
}

// The wallet holds 7 diamonds, less than the price of either tool, so a charge could not pass
// unnoticed.
TEST(Boosters, DoubleModeDoublesThePickedBlockForFree) {
    Board b;
    b.run("setting diamond int 7\ncell 0 0 8\ncell 0 1 4\nsettle");
    // The mode is entered by a direct call, but the pick goes through the pointer like that of the
    // other boosters.
    b.inWorld([] { GameManager::instance().UseBoosterDouble(); });
    EXPECT_EQ(b.dump()["boosters"]["active"], "UseBoosterDouble");
    b.run(tapCell(b, 0, 1) + "\nsettle");
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), "[[16],[],[],[],[]]");  // 4 → 8, which meets the 8 above
    EXPECT_EQ(d["diamonds"], 7);
    EXPECT_EQ(d["state"], "Playing");
}

// ---------------------------------------------------------------- diamonds on the board

/// Put a riding diamond on the waiting block, as the preview's chance does.
bool spawn(Board& b) {
    // Stays false when the spawn is refused, which happens while a diamond already rides on the
    // waiting block or the board, and while the piggy-bank offer is open.
    bool ok = false;
    b.inWorld([&] { ok = GameManager::instance().SpawnDiamond(); });
    return ok;
}

/// The diamond left the board and opened the piggy-bank offer, which holds the next one back.
void expectCollected(Board& b) {
    // The flag must already be down here, before the offer has had time to open.
    b.inWorld([] { EXPECT_FALSE(GameManager::instance().play.hasDiamondOnboard); });
    // This moves the game on by a second and leaves the offer open, so callers take the dump they
    // compare before they call this helper.
    b.run("wait 1");
    b.inWorld([] { EXPECT_TRUE(core::hook<IGameScreen>().PiggyOfferOpen()); });
    // No diamond is riding any more, so it is the open offer that refuses this one.
    EXPECT_FALSE(spawn(b));
}

// The rider is followed through its whole path: on the waiting block, on the board at column 3,
// row 0 after the shot, and into the wallet when a second 4 merges with it into an 8.
TEST(Boosters, RidingDiamondComesOneAtATimeAndAMergeCollectsIt) {
    Board b;
    b.run("setting diamond int 10\nsettle\npreview 4");
    ASSERT_TRUE(spawn(b));
    EXPECT_FALSE(spawn(b));  // never two
    EXPECT_TRUE(b.dump()["diamondOnPreview"].get<bool>());
    b.run("shoot 3");
    EXPECT_EQ(b.dump()["diamondOnBoard"].dump(), "[3,0]");
    // Landing on the board does not free the place; the rider still blocks the next one until it
    // is collected.
    EXPECT_FALSE(spawn(b));
    b.run("preview 4\nshoot 3");
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), "[[],[],[],[8],[]]");
    EXPECT_EQ(d["diamondOnBoard"], nullptr);
    EXPECT_EQ(d["diamonds"], 11);
    // The merge plays its own sound when it collects a diamond.
    EXPECT_TRUE(hasSound(d, "Merge_Diamond"));
    expectCollected(b);
}

TEST(Boosters, HammerCollectsTheRidingDiamond) {
    Board b;
    b.run("setting diamond int 10\nsettle\npreview 4");
    ASSERT_TRUE(spawn(b));
    // The shot has to come first, since the hammer picks blocks on the board and not the waiting
    // one. The rider is then smashed at column 1, row 0.
    b.run("shoot 1\ntap Game/OnHammerClicked\nwait 0.4\n" + tapCell(b, 1, 0) + "\nwait 3\nsettle");
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), "[[],[],[],[],[]]");
    EXPECT_EQ(d["diamondOnBoard"], nullptr);
    EXPECT_EQ(d["diamonds"], 11);  // the free hammer cost nothing
    expectCollected(b);
}

// The hammer is one step, decided at the pick: the block goes and the block under it rises
// and merges in the rules at once, while the wallet pays only when the block bursts; the
// board then plays that step.
TEST(Boosters, AHammerIsOneStepDecidedAtThePick) {
    Board b;
    b.run(
        "setting freeHammer int 0\nsetting diamond int 500\ncell 1 0 8\ncell 0 0 2\ncell 0 1 "
        "8\nsettle");
    ASSERT_EQ(b.dump()["board"].dump(), "[[2,8],[8],[],[],[]]");
    b.run("tap Game/OnHammerClicked\nwait 0.4\n" + tapCell(b, 0, 0) + "\nwait 0.1");
    auto model = [&b] {
        return b.inWorld([] {
            const gameplay::Board& board = GameManager::instance().play.board;
            return board.at(0, 0).num + board.at(1, 0).num + board.at(0, 1).num;
        });
    };
    EXPECT_EQ(model(), 16) << "the 8 under the 2 rose and merged";
    EXPECT_EQ(b.dump()["diamonds"], 500) << "nothing is paid before the block bursts";
    b.run("wait 3\nsettle");
    auto d = b.dump();
    EXPECT_EQ(d["diamonds"], 400);
    EXPECT_EQ(model(), 16);
    const gameplay::Step step = b.inWorld([] { return GameManager::instance().LastStep(); });
    ASSERT_FALSE(step.events.empty());
    EXPECT_EQ(step.events[0].kind, gameplay::EventKind::Removed);
    EXPECT_EQ(step.events[0].at, (gameplay::Pos{0, 0}));
    EXPECT_EQ(step.count(gameplay::EventKind::Shifted), 1);
    EXPECT_EQ(step.count(gameplay::EventKind::Merged), 1);
    EXPECT_EQ(d["board"].dump(), "[[],[16],[],[],[]]") << "the board shows the step";
}

// The spanner too: the swap and the merge it sets off are the rules' at the second pick, and
// the price is paid when the blocks come back.
TEST(Boosters, ASwapIsOneStepDecidedAtTheSecondPick) {
    Board b;
    b.run(
        "setting freeSpanner int 0\nsetting diamond int 500\ncell 0 0 2\ncell 1 0 4\ncell 2 0 "
        "2\nsettle");
    b.run("tap Game/OnSpannerClicked\nwait 0.4\n" + tapCell(b, 1, 0) + "\nwait 0.1\n" +
          tapCell(b, 2, 0) + "\nwait 0.1");
    auto row0 = [&b] {
        return b.inWorld([] {
            const gameplay::Board& board = GameManager::instance().play.board;
            std::string s;
            for (int c = 0; c < 3; ++c) s += std::to_string(int(board.at(c, 0).num)) + " ";
            return s;
        });
    };
    const std::string decided = row0();
    EXPECT_EQ(decided, "4 0 4 ") << "the 2s met and merged at once";
    EXPECT_EQ(b.dump()["diamonds"], 500) << "nothing is paid before the blocks come back";
    b.run("wait 4\nsettle");
    EXPECT_EQ(b.dump()["diamonds"], 350);
    EXPECT_EQ(row0(), decided);
    const gameplay::Step step = b.inWorld([] { return GameManager::instance().LastStep(); });
    EXPECT_EQ(step.count(gameplay::EventKind::Merged), 1);
}

TEST(Boosters, ContinueCollectsTheRidingDiamond) {
    Board b;
    b.run("settle\npreview 2");
    ASSERT_TRUE(spawn(b));
    b.run(
        "shoot 0\ncell 2 0 2\ncell 4 0 4\ncell 0 1 4\ncell 2 1 8\ncell 4 1 8\n"
        "cell 1 0 16\ncell 3 0 32\ncell 1 1 64\ncell 3 1 128\nsettle");
    ASSERT_EQ(b.dump()["diamondOnBoard"].dump(), "[0,0]");
    b.run("setting diamond int 500");
    b.forceEnd();
    b.run("settle\ncontinue\nsettle");
    auto d = b.dump();
    EXPECT_EQ(d["diamondOnBoard"], nullptr);
    EXPECT_EQ(d["diamonds"], 500 - 100 + 1);
    expectCollected(b);
    EXPECT_EQ(d["board"].dump(), "[[],[16,64],[8],[32,128],[8]]");
}

// The diamond belongs to the number and not to the cell: the 4 goes from column 0 to column 1 and
// takes the diamond along, while the 16 arrives without one.
TEST(Boosters, SwapCarriesTheRidingDiamondWithItsNumber) {
    Board b;
    b.run("settle\npreview 4");
    ASSERT_TRUE(spawn(b));
    b.run("shoot 0\ncell 1 0 16\nsettle\ntap Game/OnSpannerClicked\nwait 0.4\n" + tapCell(b, 0, 0) +
          "\nwait 0.1\n" + tapCell(b, 1, 0) + "\nwait 3\nsettle");
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), "[[16],[4],[],[],[]]");
    EXPECT_EQ(d["diamondOnBoard"].dump(), "[1,0]");
}

// A diamond cell is a block of its own and not a rider on a number. The shot takes its cell at row
// 1 under the 8, the wallet goes from 3 to 4, and the flag for a riding diamond stays down.
TEST(Boosters, OldDiamondCellPaysOneDiamondWhenAShotLandsOnIt) {
    Board b;
    b.run("setting diamond int 3\ncell 2 0 8\ncell 2 1 diamond\nsettle\npreview 2\nshoot 2");
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), "[[],[],[8,2],[],[]]");
    EXPECT_EQ(d["diamonds"], 4);
    b.inWorld([] { EXPECT_FALSE(GameManager::instance().play.hasDiamondOnboard); });
}

TEST(Boosters, ARidingDiamondComesOnlyAfterTenPreviewsAndNotUnderTheOffer) {
    Board b;
    auto counter = [&b] {
        int n = 0;
        b.inWorld([&] { n = GameManager::instance().DiamondSpawnCounter(); });
        return n;
    };
    // A rider counts in either place, as it may already have been fired when the dump is taken.
    auto riding = [&b] {
        auto d = b.dump();
        return d["diamondOnPreview"].get<bool>() || !d["diamondOnBoard"].is_null();
    };
    // Under the offer the previews do not count.
    b.inWorld([] { StateManager::instance()->stateGame->ShowPiggyBankFreeVideo(); });
    b.run("wait 0.5");
    const int before = counter();
    for (int i = 0; i < 3; ++i) b.run("shoot " + std::to_string(i));
    // Without this check, shots that were swallowed by the offer would also leave the counter
    // unchanged.
    EXPECT_NE(b.dump()["board"].dump(), "[[],[],[],[],[]]");  // the shots were played
    EXPECT_EQ(counter(), before);
    b.inWorld([] { StateManager::instance()->stateGame->HidePiggyBankFreeVideo(false); });
    // The previews before this point have counted too, so the count is set to a known start for
    // the ten shots below.
    b.inWorld([] { GameManager::instance().play.diamondSpawnCounter = 0; });
    for (int i = 0; i < 10; ++i) {
        b.run("shoot " + std::to_string(i % 5));
        ASSERT_FALSE(riding()) << "after " << i + 1 << " previews";
    }
    // From the eleventh preview on a diamond comes by chance, so the number of shots is open. The
    // bound of 40 ends the loop if none comes, and the check after it then fails.
    int shots = 10;
    while (!riding() && shots < 40) b.run("shoot " + std::to_string(shots++ % 5));
    EXPECT_TRUE(riding());
    EXPECT_GT(counter(), 10);  // it keeps counting until the diamond is collected
}

/// Shoot 2s round the columns until a riding diamond waits on the launcher; its count is then
/// past ten.
void shootUntilRidingDiamond(Board& b) {
    // The preview is looked at before each shot, so the loop stops with the rider still waiting
    // and not fired. After 60 shots it gives up without an error, so the caller must check the
    // result itself.
    for (int shot = 0; shot < 60 && !b.dump()["diamondOnPreview"].get<bool>(); ++shot)
        b.run("preview 2\nshoot " + std::to_string(shot % 5));
}

/// Fire the riding diamond into a merge: onto the top block of the first column that has one.
void mergeTheRider(Board& b) {
    auto d = b.dump();
    for (int c = 0; c < 5; ++c) {
        const auto& col = d["board"][c];
        // Skips columns with nothing to merge into: empty ones and those that end in a diamond,
        // which the dump shows as text. A full column of seven is fine, since an equal number may
        // be fired into it.
        if (col.empty() || !col.back().is_number() || col.size() > 7) continue;
        // Setting the preview changes its number only; the diamond keeps riding on it. The number
        // copied from the column's last block makes the shot merge at once.
        b.run("preview " + col.back().dump() + "\nshoot " + std::to_string(c));
        return;
    }
    // FAIL returns from the function it stands in and needs a void one, so the collectors return
    // nothing.
    FAIL() << "no column to merge into: " << d["board"].dump();
}

/// Fire the riding diamond where it merges with nothing, then smash it with the hammer.
void hammerTheRider(Board& b) {
    auto d = b.dump();
    const auto& board = d["board"];
    // Gives null for a cell outside the board or below a column's end. Null equals no number, so
    // the edges need no special case in the search below.
    auto at = [&board](int c, int r) {
        if (c < 0 || c > 4 || r < 0 || r >= static_cast<int>(board[c].size()))
            return nlohmann::json();
        return board[c][r];
    };
    for (int c = 0; c < 5; ++c) {
        // The column's length is also the row the next shot lands in, with rows 0 to 6 available.
        const int r = static_cast<int>(board[c].size());
        if (r > 6) continue;
        // The landing cell has three neighbours that could match: left, right and above. They can
        // rule out at most three of these four numbers, so a column with room always has one that
        // fits.
        for (int v : {2, 4, 8, 16}) {
            if (at(c - 1, r) == v || at(c + 1, r) == v || at(c, r - 1) == v) continue;
            b.run("preview " + std::to_string(v) + "\nshoot " + std::to_string(c));
            // Confirms that the rider rests where the search put it before the hammer is aimed at
            // that cell.
            ASSERT_EQ(b.dump()["diamondOnBoard"].dump(), nlohmann::json::array({c, r}).dump());
            // The hammer's free use pays for this, which lets both ways of collecting expect the
            // same wallet.
            b.run("tap Game/OnHammerClicked\nwait 0.4\n" + tapCell(b, c, r) + "\nwait 3\nsettle");
            return;
        }
    }
    FAIL() << "no cell to park the diamond in: " << board.dump();
}

struct RiderCase {
    const char* name;
    // Takes a board with the rider still on the launcher and has to leave it collected, with the
    // wallet one diamond higher.
    void (*collect)(Board&);
    // The test runner finds this by argument lookup and prints the name in place of the raw bytes
    // of the struct.
    friend void PrintTo(const RiderCase& c, std::ostream* os) { *os << c.name; }
};

class RiderCadence : public ::testing::TestWithParam<RiderCase> {};

// A collected riding diamond starts the count again: the next one needs more than ten waiting
// blocks, however long the last one rode.
TEST_P(RiderCadence, ACollectedRidingDiamondStartsTheCountAgain) {
    Board b;
    b.run("setting diamond int 10\nsettle");
    shootUntilRidingDiamond(b);
    // The search for a rider may give up, and neither collector can work without one.
    ASSERT_TRUE(b.dump()["diamondOnPreview"].get<bool>());
    GetParam().collect(b);
    b.run("settle");
    auto d = b.dump();
    ASSERT_EQ(d["diamondOnBoard"], nullptr);
    ASSERT_FALSE(d["diamondOnPreview"].get<bool>());
    EXPECT_EQ(d["diamonds"], 11);
    // The count is back at 0 and stays there for now, because waiting blocks do not count under
    // the offer.
    b.inWorld([] { EXPECT_EQ(GameManager::instance().DiamondSpawnCounter(), 0); });
    // The piggy-bank offer the diamond opened runs out; only then do waiting blocks count.
    b.run("wait 32");
    b.inWorld([] { ASSERT_FALSE(core::hook<IGameScreen>().PiggyOfferOpen()); });
    // Ten more waiting blocks bring the count to ten at most, and a diamond needs more than ten. A
    // count that had survived the collection would let one appear within these shots.
    for (int shot = 0; shot < 10; ++shot) {
        b.run("preview 2\nshoot " + std::to_string(shot % 5));
        d = b.dump();
        ASSERT_FALSE(d["diamondOnPreview"].get<bool>() || !d["diamondOnBoard"].is_null())
            << "a riding diamond after " << shot + 1 << " waiting blocks";
    }
}

INSTANTIATE_TEST_SUITE_P(Boosters, RiderCadence,
                         ::testing::Values(RiderCase{"ByAMerge", mergeTheRider},
                                           RiderCase{"ByTheHammer", hammerTheRider}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- board effects

TEST(BoardEffects, StarsPulseRoundTheHighestBlockOnly) {
    Board b;
    b.run("cell 0 0 1024\ncell 1 0 4\nsettle");
    // Kept outside the lambdas so that the scale from before the wait can be compared with the one
    // after it.
    float first = 0;
    b.inWorld([&] {
        auto& g = GameManager::instance();
        EXPECT_TRUE(g.blocks[0][0]->starHolder->activeSelf());
        EXPECT_FALSE(g.blocks[1][0]->starHolder->activeSelf());
        first = g.blocks[0][0]->stars[0]->localScale().x;
    });
    b.run("wait 0.3");
    b.inWorld([&] {
        const Block* top = GameManager::instance().blocks[0][0];
        // The pulse moves the size only; the stars stay fully opaque while it runs.
        EXPECT_NE(top->stars[0]->localScale().x, first);
        EXPECT_EQ(top->stars[0]->color.a, 1.f);
    });
}

TEST(BoardEffects, FlashAfterASwapLastsSevenTenthsAndEndsInvisible) {
    Board b;
    b.run(
        "setting diamond int 500\ncell 0 0 8\ncell 1 0 32\nsettle\ntap Game/OnSpannerClicked\n"
        "wait 0.4");
    b.run(tapCell(b, 0, 0) + "\nwait 0.1\n" + tapCell(b, 1, 0));
    // The swap shows its new numbers 3 s after the second pick and flashes 0.3 s later.
    b.run("wait 3.35");
    b.inWorld([] {
        const Block* x = GameManager::instance().blocks[0][0];
        EXPECT_TRUE(x->flashEffect->activeSelf());
    });
    // At 4.1 s after the pick the flash, due to end at 4.0 s, is over by a small margin. A change
    // to the swap's timing moves both waits.
    b.run("wait 0.75");
    b.inWorld([] {
        const Block* x = GameManager::instance().blocks[0][0];
        EXPECT_FALSE(x->flashEffect->activeSelf());
        EXPECT_NEAR(x->flashEffect->color.a, 0, 1e-3f);
    });
}

}  // namespace
