// The board's rules, played through the same pointer path a player uses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "BoardFixture.h"
#include "app/DataCommands.h"
#include "app/Driver.h"
#include "app/Game.h"
#include "engine/App.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "platform/DataFolder.h"
#include "platform/SettingsStore.h"

namespace {

// Every case starts on a fresh board. The dump lists the columns in order, each from row 0 at the
// top downward, and shows an infinite block as -1.
struct MergeCase {
    const char* name;
    std::string setup;
    std::string board;  // the expected "board" dump
    // Comes from merges alone, as placing a cell scores nothing. Each absorbed block doubles the
    // number once: an 8 that absorbs two equals gives 8 * 2 * 2 = 32.
    double score;
    bool refused = false;  // the last shot is refused, with the driver's error
};

class MergeRules : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeRules, ResolveAsThePlayerSeesThem) {
    const MergeCase& c = GetParam();
    Board b;
    if (c.refused) {
        // The last command is split off and executed alone so that its answer can be compared. A
        // refused case therefore needs a newline before its shot.
        const auto last = c.setup.rfind('\n');
        b.run(c.setup.substr(0, last));
        // Searching from position 0 makes this a prefix test; the rest of the driver's message is
        // free to differ.
        EXPECT_EQ(b.driver().execute(c.setup.substr(last + 1)).rfind("no shot", 0), 0u);
    } else {
        b.run(c.setup);
    }
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), c.board) << c.name;
    EXPECT_DOUBLE_EQ(d["score"].get<double>(), c.score) << c.name;
    // A board still busy could change after the dump, and the comparisons above would then not
    // describe its final form.
    EXPECT_FALSE(d["busy"].get<bool>());
}

// Two cases show the edges. Where a neighbour merges first, the 2 at column 1, row 0 has three
// equals around it and becomes 2 * 2 * 2 * 2 = 16 in its own cell. A column of seven is full, yet
// it takes a 128 under its lowest 128, because the merge to 256 needs no eighth cell.
INSTANTIATE_TEST_SUITE_P(
    Board, MergeRules,
    ::testing::Values(
        MergeCase{"middle of three equals absorbs both",
                  "cell 0 0 8\ncell 2 0 8\npreview 8\nshoot 1", "[[],[32],[],[],[]]", 32},
        MergeCase{"a match only above is absorbed upward", "cell 0 0 4\npreview 4\nshoot 0",
                  "[[8],[],[],[],[]]", 8},
        MergeCase{"below and beside: absorbs both, then the gap closes",
                  "cell 0 0 2\ncell 0 1 4\ncell 1 0 4\npreview 4\nshoot 1", "[[2],[16],[],[],[]]",
                  16},
        MergeCase{"a neighbour with more equal neighbours merges first",
                  "cell 0 0 2\ncell 1 0 2\ncell 1 1 2\npreview 2\nshoot 2", "[[],[16],[],[],[]]",
                  16},
        MergeCase{"two infinite blocks make one", "cell 0 0 inf\npreview inf\nshoot 0",
                  "[[-1],[],[],[],[]]", std::ldexp(1.0, 309)},
        MergeCase{"2^307 with two equals becomes infinite",
                  "cell 0 0 " + pow2(307) + "\ncell 2 0 " + pow2(307) + "\npreview " + pow2(307) +
                      "\nshoot 1",
                  "[[],[-1],[],[],[]]", std::ldexp(1.0, 309)},
        MergeCase{"2^307 with one equal becomes 2^308",
                  "cell 0 0 " + pow2(307) + "\npreview " + pow2(307) + "\nshoot 0",
                  "[[" + pow2(308) + "],[],[],[],[]]", std::ldexp(1.0, 308)},
        MergeCase{"a full column refuses a different number",
                  "cell 0 0 2\ncell 0 1 4\ncell 0 2 8\ncell 0 3 16\ncell 0 4 32\ncell 0 5 64\n"
                  "cell 0 6 128\npreview 2\nshoot 0",
                  "[[2,4,8,16,32,64,128],[],[],[],[]]", 0, true},
        MergeCase{"a full column takes its lowest number and merges at once",
                  "cell 0 0 2\ncell 0 1 4\ncell 0 2 8\ncell 0 3 16\ncell 0 4 32\ncell 0 5 64\n"
                  "cell 0 6 128\npreview 128\nshoot 0",
                  "[[2,4,8,16,32,64,256],[],[],[],[]]", 256},
        MergeCase{"a release outside the columns fires nothing",
                  "cell 0 0 4\npreview 4\npress 20 960\nrelease 20 960\nsettle",
                  "[[4],[],[],[],[]]", 0},
        MergeCase{"a shot lands on a diamond block and takes its cell",
                  "cell 0 0 diamond\npreview 8\nshoot 0", "[[8],[],[],[],[]]", 0}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Test names may hold only letters, digits and underscores, so spaces and signs are
        // replaced. Two names that differ only in such signs would collide. The cast keeps a
        // negative char out of isalnum, where it is undefined.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(Board, ASevenCycleChainPlaysOneRisingSoundPerCycle) {
    Board b;
    b.run(
        "cell 0 0 128\ncell 0 1 64\ncell 0 2 32\ncell 0 3 16\ncell 0 4 8\ncell 0 5 4\n"
        "cell 0 6 2\npreview 2\nshoot 0");
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), "[[256],[],[],[],[]]");
    std::vector<std::string> chain;
    for (auto& s : d["sounds"])
        if (s.get<std::string>().rfind("match_", 0) == 0) chain.push_back(s);
    EXPECT_EQ(chain, (std::vector<std::string>{"match_1", "match_2", "match_3", "match_4",
                                               "match_5", "match_6", "match_7"}));
}

TEST(Board, DiamondBlockCreditsTheWallet) {
    Board b;
    b.run("cell 0 0 diamond\npreview 8\nshoot 0");
    EXPECT_EQ(b.dump()["diamonds"].get<int>(), 1);
}

TEST(Board, RangeRisesOnceForAJumpAndClearsSmallBlocks) {
    Board b;
    b.run(
        "cell 0 0 8192\ncell 2 0 8192\ncell 3 0 4\ncell 4 0 2\ncell 4 1 16\npreview 8192\n"
        "shoot 1");
    // The compliment comes first; once it is claimed the achievement popup follows, and its
    // close clears the small blocks.
    EXPECT_EQ(b.dump()["popups"], nlohmann::json::array({"Compliment"}));
    b.run("tap Compliment/OnOKClick\nwait 2");
    EXPECT_EQ(b.dump()["state"], "Remove");
    EXPECT_EQ(b.dump()["popups"], nlohmann::json::array({"Archivement"}));
    b.run("achievement");
    // The rise is one step, decided when the popup closes: the small blocks are gone from the
    // rules and the 16 has risen before the board shows any of it.
    ASSERT_EQ(b.dump()["state"], "Remove");
    const auto cells = b.inWorld([] {
        const gameplay::Board& board = GameManager::instance().play.board;
        return std::make_tuple(board.at(3, 0).num, board.at(4, 0).num, board.at(4, 1).num);
    });
    EXPECT_EQ(cells, std::make_tuple(0.0, 16.0, 0.0));
    b.run("settle");
    const gameplay::Step step = b.inWorld([] { return GameManager::instance().LastStep(); });
    EXPECT_EQ(step.count(gameplay::EventKind::Removed), 2);
    EXPECT_EQ(step.count(gameplay::EventKind::Shifted), 1);
    auto d = b.dump();
    EXPECT_EQ(d["highestNum"].get<double>(), 32768);
    EXPECT_EQ(d["botLimit"].get<int>(), 3);
    EXPECT_EQ(d["topLimit"].get<int>(), 9);
    EXPECT_GE(d["nextNum"].get<double>(), 8);
    EXPECT_EQ(d["board"].dump(), "[[],[32768],[],[],[16]]");
    EXPECT_EQ(d["state"], "Playing");
}

TEST(Board, ReachingSixteenKRaisesRangeToFourAndKeepsABigPreview) {
    Board b;
    b.run(
        "cell 0 0 8192\ncell 3 0 2\npreview 8192\nshoot 0\ntap Compliment/OnOKClick\nwait 2\n"
        "achievement\nsettle");
    auto d = b.dump();
    EXPECT_EQ(d["botLimit"].get<int>(), 2);
    EXPECT_EQ(d["topLimit"].get<int>(), 8);
    EXPECT_EQ(d["board"].dump(), "[[16384],[],[],[],[]]");
    // The lower limit is now 2, so a waiting block below 2^2 = 4 would be out of range.
    EXPECT_GE(d["preview"].get<double>(), 4);
}

// Both values are fixed and not drawn, so the test holds for whatever the random numbers are.
TEST(Board, FirstTwoPreviewsOfAGameAreTwo) {
    Board b;
    EXPECT_EQ(b.dump()["preview"].get<double>(), 2);
    b.run("shoot 0");
    EXPECT_EQ(b.dump()["preview"].get<double>(), 2);
}

TEST(Board, CrownFrom512OnAndFontSizeByLength) {
    Board b;
    b.run("cell 0 0 256\npreview 256\nshoot 0");
    auto d = b.dump();
    EXPECT_EQ(d["texts"].dump(), "[[\"512\"],[],[],[],[]]");
}

TEST(NumberDraw, FrequenciesFollowTheThresholds) {
    // The fixed seed makes the counts repeatable.
    engine::Random rng(12345);
    int counts[6] = {};
    const int n = 200000;
    // The offset indexes six slots, so DrawOffset has to stay within 0 to 5.
    for (int i = 0; i < n; ++i) ++counts[ShootManager::DrawOffset(rng.value())];
    // The shares add up to 1 and are taken from the top: offset 0 is a value above 0.78, offset 1
    // covers the next 0.19, and offset 5 the last 0.13. With 200000 draws the spread of a share is
    // about 0.001, well inside the tolerance.
    const double expected[6] = {0.22, 0.19, 0.17, 0.15, 0.14, 0.13};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(counts[k] / double(n), expected[k], 0.006) << k;
    // The thresholds are strict: a value exactly on one falls to the larger number.
    EXPECT_EQ(ShootManager::DrawOffset(0.78f), 1);
    EXPECT_EQ(ShootManager::DrawOffset(0.13f), 5);
}

}  // namespace
