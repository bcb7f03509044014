// What the rules make of a merge, on the plain play model without a world: the score, the
// highest number's step, the range, the infinite block, the riding diamond and the popups the
// merge asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gameplay/PlayModel.h"

namespace {

using gameplay::HighestStep;
using gameplay::MergeKind;
using gameplay::MergeOutcome;
using gameplay::PlayModel;

const double kTwo307 = std::ldexp(1.0, 307);
const double kTwo308 = std::ldexp(1.0, 308);
const double kTwo309 = std::ldexp(1.0, 309);

struct MergeCase {
    const char* name;
    std::vector<double> column0;  ///< column 0 from row 0 down; the shot lands under it
    double highest;
    bool hadInf;
    double shot;
    bool rider;
    // what the merge decided
    MergeKind kind;
    double score;
    HighestStep::Kind step;
    double highestAfter;
    bool praise, doubleChance, rangeRose, firstInfinite, adBreaks;
    friend void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }
};

class Merges : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merges, AreDecidedTheMomentTheBoardMerges) {
    const MergeCase& c = GetParam();
    PlayModel m;
    m.newGame(0);
    m.highestNum = c.highest;
    m.hasInf = c.hadInf;
    m.diamondSpawnCounter = 7;
    m.hasDiamondOnboard = c.rider;
    for (size_t r = 0; r < c.column0.size(); ++r)
        m.board.place(0, static_cast<int>(r), c.column0[r]);
    m.board.candidates();  // the placed blocks were checked before the shot
    const int row = m.board.landingRow(0);
    m.board.land(0, row, c.shot, c.rider);
    gameplay::Range range;
    const gameplay::MergeRules rules{2048, 1024, kTwo307};
    std::vector<MergeOutcome> outcomes;
    for (uint32_t id : m.board.candidates()) {
        MergeOutcome o;
        if (m.merge(id, rules, range, o)) outcomes.push_back(o);
    }
    ASSERT_EQ(outcomes.size(), 1u);
    const MergeOutcome& o = outcomes[0];
    EXPECT_EQ(o.merge.kind, c.kind);
    EXPECT_EQ(m.score, c.score);
    EXPECT_EQ(o.step.kind, c.step);
    EXPECT_EQ(m.highestNum, c.highestAfter);
    EXPECT_EQ(o.praise, c.praise);
    EXPECT_EQ(o.doubleChance, c.doubleChance);
    EXPECT_EQ(o.rangeRose, c.rangeRose);
    EXPECT_EQ(range.botLimit != 1, c.rangeRose);
    EXPECT_EQ(o.firstInfinite, c.firstInfinite);
    EXPECT_EQ(m.hasInf, c.hadInf || c.firstInfinite);
    EXPECT_EQ(m.canShowAdbreak, c.adBreaks);
    // A riding diamond that merges goes to the wallet and starts the count to the next again.
    EXPECT_EQ(m.diamondSpawnCounter, c.rider ? 0 : 7);
    EXPECT_FALSE(m.hasDiamondOnboard);
}

using K = MergeKind;
using S = HighestStep::Kind;
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    PlayModel, Merges,
    ::testing::Values(
        //         name                                    column 0   highest  inf    shot    rider
        //         kind           score    step      highest after  praise double range  1st inf adBreaks
        MergeCase{"below the highest",                    {8},       64,      false, 8,      false,
                   K::Regular,     16,      S::Below, 64,            false, false, false, false, false},
        MergeCase{"a riding diamond is collected",        {8},       64,      false, 8,      true,
                   K::Regular,     16,      S::Below, 64,            false, false, false, false, false},
        MergeCase{"a new highest number is praised",      {1024},    1024,    false, 1024,   false,
                   K::Regular,     2048,    S::Above, 2048,          true,  false, false, false, true},
        MergeCase{"a new highest under the threshold",    {512},     512,     false, 512,    false,
                   K::Regular,     1024,    S::Above, 1024,          false, false, false, false, true},
        MergeCase{"equal to the highest offers a double", {2048, 1024}, 2048, false, 1024,   false,
                   K::Regular,     2048,    S::Equal, 2048,          false, true,  false, false, true},
        MergeCase{"equal below the window",               {512, 256}, 512,    false, 256,    false,
                   K::Regular,     512,     S::Equal, 512,           false, false, false, false, false},
        MergeCase{"reaching 2^14 raises the range",       {8192},    8192,    false, 8192,   false,
                   K::Regular,     16384,   S::Above, 16384,         true,  false, true,  false, true},
        MergeCase{"the first infinite block",             {kTwo308}, kTwo308, false, kTwo308, false,
                   K::NewInfinite, kTwo309, S::Above, kTwo309,       false, false, true,  true,  true},
        MergeCase{"another infinite block",               {kTwo308}, kTwo308, true,  kTwo308, false,
                   K::NewInfinite, kTwo309, S::Above, kTwo309,       false, false, true,  false, true},
        MergeCase{"infinite blocks that meet",            {-1},      kTwo309, true,  -1,     false,
                   K::InfWithInf,  kTwo309, S::Below, kTwo309,       false, false, false, false, false}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });
// clang-format on

TEST(PlayModel, ANewGameForgetsEveryCountOfTheLast) {
    PlayModel m;
    m.board.place(0, 0, 8);
    m.score = 100;
    m.highestNum = 1024;
    m.hasInf = m.hasDiamondOnboard = m.canShowAdbreak = true;
    m.diamondSpawnCounter = 12;
    m.revive();
    m.hammerCount = m.spannerCount = 3;
    m.requests.compliment = true;
    m.newGame(5);
    EXPECT_EQ(m.board.count(), 0);
    EXPECT_EQ(m.score, 5);
    EXPECT_EQ(m.highestNum, 0);
    EXPECT_FALSE(m.hasInf || m.hasDiamondOnboard || m.canShowAdbreak || m.requests.compliment);
    EXPECT_EQ(m.diamondSpawnCounter, 0);
    EXPECT_EQ(m.reviveCount, 0);
    EXPECT_TRUE(m.canRevive);
    EXPECT_EQ(m.hammerCount + m.spannerCount, 0);
}

// A continue clears whole levels from the bottom of the range until 3/7 of the blocks have
// gone and pays out a riding diamond among them; the clearing after a range rise takes the
// four levels under the new bottom, and a riding diamond goes with its block.
TEST(PlayModel, ClearingsTakeWholeLevelsAndSettleTheirRidingDiamonds) {
    const double numbers[] = {2, 2, 4, 4, 8, 8, 16, 32, 64, 128};
    auto fill = [&numbers](PlayModel& m, double riderOn) {
        m.newGame(0);
        for (int i = 0; i < 10; ++i)
            m.board.place(i % 5, i / 5, numbers[i], false, numbers[i] == riderOn);
        m.hasDiamondOnboard = true;
        m.diamondSpawnCounter = 12;
    };
    auto left = [](const PlayModel& m) {
        std::vector<double> out;
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 2; ++r)
                if (m.board.at(c, r).numbered()) out.push_back(m.board.at(c, r).num);
        return out;
    };
    PlayModel m;
    fill(m, 2);
    EXPECT_EQ(m.clearForContinue(1).size(), 4u);  // floor(30 / 7) = 4: the 2s, then the 4s
    EXPECT_EQ(left(m), (std::vector<double>{8, 16, 32, 64, 8, 128}));
    EXPECT_FALSE(m.hasDiamondOnboard);
    EXPECT_EQ(m.diamondSpawnCounter, 0);

    fill(m, 8);
    EXPECT_EQ(m.clearUnderRange(5).size(), 7u);  // 16, 8, 4 and 2 go
    EXPECT_EQ(left(m), (std::vector<double>{32, 64, 128}));
    EXPECT_FALSE(m.hasDiamondOnboard);
    EXPECT_EQ(m.diamondSpawnCounter, 12);  // lost, not collected: the count goes on
}

}  // namespace
