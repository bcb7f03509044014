// The board's rules on the plain model, without a world: what a shot, a merge cycle, a gap,
// a removal and a range rise do to the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/Constant.h"
#include "gameplay/Board.h"
#include "gameplay/PlayModel.h"

namespace {

using gameplay::Board;
using gameplay::Cell;
using gameplay::MergeEvent;
using gameplay::MergeKind;
using gameplay::Pos;
using json = nlohmann::json;

const double kTwo307 = std::ldexp(1.0, 307);
const double kTwo308 = std::ldexp(1.0, 308);
const double kTwo309 = std::ldexp(1.0, 309);

/// A board written as the driver dumps it: one array per column, top row first; a number,
/// -1 for the infinite block, "D" for a diamond block, null for an empty cell. Every block is
/// queued in column order, as placing blocks one by one queues them.
Board boardOf(const std::string& text) {
    Board b;
    json columns = json::parse(text);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        for (int r = 0; r < static_cast<int>(columns[c].size()); ++r) {
            const json& v = columns[c][r];
            if (v.is_null()) continue;
            if (v.is_string())
                b.place(c, r, 0, true);
            else
                b.place(c, r, v.get<double>());
        }
    return b;
}

/// What a move made of the board, resolved by the game's own step.
struct Resolution {
    std::vector<MergeEvent> merges;
    int cycles = 0;  ///< cycles that merged something
    double score = 0;
};

/// Resolve what is queued on `b` as the game does after a shot.
Resolution resolve(Board& b) {
    gameplay::PlayModel m;
    m.board = std::move(b);
    gameplay::Range range;
    const gameplay::Move move = m.resolve(gameplay::MergeRules{}, range, false);
    Resolution res;
    for (const gameplay::Cycle& c : move.cycles) {
        res.cycles += !c.merges.empty();
        for (const gameplay::MergeOutcome& o : c.merges) res.merges.push_back(o.merge);
    }
    res.score = m.score;
    b = std::move(m.board);
    return res;
}

json numberJson(double v) {
    if (v == -1) return -1;
    if (v < 9.007199254740992e15) return static_cast<long long>(v);
    return v;
}

std::string textOf(const Board& b) {
    json columns = json::array();
    for (int c = 0; c < Board::kCols; ++c) {
        int last = -1;
        for (int r = 0; r < Board::kRows; ++r)
            if (!b.at(c, r).empty()) last = r;
        json col = json::array();
        for (int r = 0; r <= last; ++r) {
            const Cell& x = b.at(c, r);
            col.push_back(x.empty() ? json(nullptr) : x.diamond ? json("D") : numberJson(x.num));
        }
        columns.push_back(col);
    }
    return columns.dump();
}

/// Fire `num` into `col` as a player would; false when the column refuses it.
bool shoot(Board& b, int col, double num, bool* collected = nullptr) {
    const int row = b.landingRow(col);
    if (row < 0 || !b.acceptsShot(col, row, num)) return false;
    const bool diamond = b.land(col, row, num, false);
    if (collected) *collected = diamond;
    return true;
}

/// 2^e as the dump writes it.
std::string pow2(int e) {
    return json(std::ldexp(1.0, e)).dump();
}

struct MoveCase {
    const char* name;
    std::string board;
    int col;
    double shot;
    std::string after;
    double score;
    int cycles;
};

class Move : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Move, ResolvesToTheSettledBoard) {
    const MoveCase& c = GetParam();
    Board b = boardOf(c.board);
    ASSERT_TRUE(shoot(b, c.col, c.shot));
    const Resolution res = resolve(b);
    EXPECT_EQ(textOf(b), c.after);
    EXPECT_DOUBLE_EQ(res.score, c.score);
    EXPECT_EQ(res.cycles, c.cycles);
    EXPECT_FALSE(b.needsShift());
    EXPECT_TRUE(b.candidates().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Board, Move,
    ::testing::Values(
        MoveCase{"middle_of_three_equals_absorbs_both", "[[8],[],[8]]", 1, 8, "[[],[32],[],[],[]]",
                 32, 1},
        MoveCase{"a_match_only_above_is_absorbed_upward", "[[4]]", 0, 4, "[[8],[],[],[],[]]", 8, 1},
        MoveCase{"below_and_beside_absorbs_both_then_the_gap_closes", "[[2,4],[4]]", 1, 4,
                 "[[2],[16],[],[],[]]", 16, 1},
        MoveCase{"a_neighbour_with_more_equal_neighbours_merges_first", "[[2],[2,2]]", 2, 2,
                 "[[],[16],[],[],[]]", 16, 1},
        MoveCase{"the_block_under_an_absorbed_one_moves_up_and_merges_again", "[[8,32],[8]]", 2, 8,
                 "[[],[64],[],[],[]]", 96, 2},
        MoveCase{"two_infinite_blocks_make_one", "[[-1]]", 0, -1, "[[-1],[],[],[],[]]", kTwo309, 1},
        MoveCase{"2^307_with_two_equals_becomes_infinite",
                 "[[" + pow2(307) + "],[],[" + pow2(307) + "]]", 1, kTwo307, "[[],[-1],[],[],[]]",
                 kTwo309, 1},
        MoveCase{"2^307_with_one_equal_becomes_2^308", "[[" + pow2(307) + "]]", 0, kTwo307,
                 "[[" + pow2(308) + "],[],[],[],[]]", kTwo308, 1},
        MoveCase{"a_full_column_takes_its_lowest_number_and_merges_at_once",
                 "[[2,4,8,16,32,64,128]]", 0, 128, "[[2,4,8,16,32,64,256],[],[],[],[]]", 256, 1},
        MoveCase{"a_chain_climbs_a_whole_column", "[[128,64,32,16,8,4,2]]", 0, 2,
                 "[[256],[],[],[],[]]", 508, 7},
        MoveCase{"a_diamond_block_keeps_equal_numbers_apart", "[[4],[\"D\"]]", 2, 4,
                 "[[4],[\"D\"],[4],[],[]]", 0, 0},
        MoveCase{"a_shot_onto_a_diamond_block_takes_its_cell", "[[\"D\"]]", 0, 8,
                 "[[8],[],[],[],[]]", 0, 0},
        MoveCase{"gaps_close_under_diamond_blocks_too", "[[8,\"D\"],[8]]", 2, 8,
                 "[[\"D\"],[32],[],[],[]]", 32, 1}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(BoardRules, ShotsLandBelowTheLastNumberOrOnADiamondAndRowSevenOnlyMergesAtOnce) {
    Board b = boardOf("[[2,4],[\"D\"],[],[2,4,8,16,32,64,128],[]]");
    EXPECT_EQ(b.landingRow(0), 2);
    EXPECT_EQ(b.landingRow(1), 0);  // the diamond block's cell
    EXPECT_EQ(b.landingRow(2), 0);
    EXPECT_EQ(b.landingRow(3), 7);
    EXPECT_EQ(b.landingRow(-1), -1);
    EXPECT_EQ(b.landingRow(5), -1);
    EXPECT_TRUE(b.acceptsShot(0, 2, 1024));
    EXPECT_TRUE(b.acceptsShot(0, 6, 1024));  // row 6 takes anything
    EXPECT_TRUE(b.acceptsShot(3, 7, 128));
    EXPECT_FALSE(b.acceptsShot(3, 7, 64));
    EXPECT_FALSE(b.acceptsShot(-1, 0, 2));
    bool collected = false;
    ASSERT_TRUE(shoot(b, 1, 8, &collected));
    EXPECT_TRUE(collected);
    EXPECT_FALSE(b.at(1, 0).diamond);
    EXPECT_EQ(b.at(1, 0).num, 8);
    // A column of 20 has no landing row at all.
    Board deep;
    for (int r = 0; r < Board::kRows; ++r) deep.place(4, r, r % 2 ? 2 : 4);
    EXPECT_EQ(deep.landingRow(4), -1);
}

TEST(BoardRules, ClassicEndsOnlyWithANumberInRowSixOfEveryColumn) {
    const std::string seven = "[2,4,8,16,32,64,128]";
    EXPECT_TRUE(boardOf("[" + seven + "," + seven + "," + seven + "," + seven + "," + seven + "]")
                    .classicFull());
    EXPECT_FALSE(
        boardOf("[" + seven + "," + seven + "," + seven + "," + seven + ",[2]]").classicFull());
    // A diamond block in row 6 does not count as a block.
    EXPECT_FALSE(
        boardOf("[" + seven + "," + seven + "," + seven + "," + seven + ",[2,4,8,16,32,64,\"D\"]]")
            .classicFull());
}

TEST(BoardRules, ThreeRestoredInAColumnMergeIntoTheMiddleAndMoveUp) {
    // Restored blocks are all queued: the middle one has two equal neighbours and goes first.
    Board b = boardOf("[[4,4,4]]");
    const Resolution res = resolve(b);
    EXPECT_EQ(textOf(b), "[[16],[],[],[],[]]");
    EXPECT_EQ(res.score, 16);
    ASSERT_EQ(res.merges.size(), 1u);
    EXPECT_EQ(res.merges[0].target, (Pos{0, 1}));
    EXPECT_EQ(res.merges[0].count, 2);
}

TEST(BoardRules, AMergeReportsWhatItTookAndCollectsRidingDiamonds) {
    Board b;
    const uint32_t left = b.place(0, 0, 16, false, true);
    b.place(1, 0, 16);
    const uint32_t right = b.place(2, 0, 16, false, true);
    (void)b.candidates();  // a settled board: nothing is checked but what follows
    MergeEvent e;
    ASSERT_TRUE(b.merge(b.at(1, 0).id, e));
    EXPECT_EQ(e.kind, MergeKind::Regular);
    EXPECT_EQ(e.target, (Pos{1, 0}));
    EXPECT_EQ(e.count, 2);
    EXPECT_EQ(e.absorbed[0], (Pos{0, 0}));
    EXPECT_EQ(e.absorbed[1], (Pos{2, 0}));
    EXPECT_TRUE(e.absorbedRider[0]);
    EXPECT_TRUE(e.absorbedRider[1]);
    EXPECT_FALSE(e.targetRider);
    EXPECT_TRUE(e.collectedDiamond());
    EXPECT_EQ(e.before, 16);
    EXPECT_EQ(e.value, 64);
    EXPECT_EQ(e.number, 64);
    EXPECT_EQ(e.scoreGained, 64);
    EXPECT_TRUE(b.at(0, 0).empty());
    EXPECT_TRUE(b.at(2, 0).empty());
    EXPECT_EQ(b.at(1, 0).num, 64);
    // The absorbed pieces are gone: a check left queued for them merges nothing.
    EXPECT_FALSE(b.merge(left, e));
    EXPECT_FALSE(b.merge(right, e));
    EXPECT_TRUE(b.isQueued(b.at(1, 0).id));
}

TEST(BoardRules, InfiniteMerges) {
    Board b = boardOf("[[" + pow2(306) + "],[" + pow2(306) + "],[" + pow2(306) + "]]");
    MergeEvent e;
    ASSERT_TRUE(b.merge(b.at(1, 0).id, e));
    EXPECT_EQ(e.kind, MergeKind::Regular);  // 306 + 2 is still regular
    EXPECT_EQ(e.number, kTwo308);

    Board c = boardOf("[[" + pow2(308) + "],[" + pow2(308) + "]]");
    ASSERT_TRUE(c.merge(c.at(0, 0).id, e));
    EXPECT_EQ(e.kind, MergeKind::NewInfinite);
    EXPECT_EQ(e.number, -1);
    EXPECT_EQ(e.value, kTwo309);
    EXPECT_EQ(c.at(0, 0).num, -1);

    Board d = boardOf("[[-1],[-1],[-1]]");
    ASSERT_TRUE(d.merge(d.at(1, 0).id, e));
    EXPECT_EQ(e.kind, MergeKind::InfWithInf);
    EXPECT_EQ(e.scoreGained, std::ldexp(1.0, 310));
    EXPECT_EQ(d.at(1, 0).num, -1);
}

TEST(BoardRules, TheHighestNumberRisesOnlyForALargerExponent) {
    MergeEvent e;
    e.value = 1024;
    auto step = Board::highestAfter(512, e);
    EXPECT_EQ(step.kind, gameplay::HighestStep::Above);
    EXPECT_EQ(step.highest, 1024);
    step = Board::highestAfter(1024, e);
    EXPECT_EQ(step.kind, gameplay::HighestStep::Equal);
    step = Board::highestAfter(4096, e);
    EXPECT_EQ(step.kind, gameplay::HighestStep::Below);
    EXPECT_EQ(step.highest, 4096);
    e.kind = MergeKind::NewInfinite;
    e.value = kTwo309;
    step = Board::highestAfter(kTwo308, e);
    EXPECT_EQ(step.kind, gameplay::HighestStep::Above);
    EXPECT_EQ(step.highest, kTwo309);
    step = Board::highestAfter(kTwo309, e);  // a second infinite block raises nothing
    EXPECT_EQ(step.kind, gameplay::HighestStep::Equal);
}

struct RangeCase {
    double highest;
    bool rises;
    int bot, top;
};

TEST(BoardRules, TheRangeFollowsTheHighestNumberFrom16K) {
    for (const RangeCase& c : {RangeCase{8192, false, 1, 7}, RangeCase{16384, true, 2, 8},
                               RangeCase{32768, true, 3, 9}, RangeCase{kTwo309, true, 297, 303}}) {
        int index = Constant::INDEX_TO_REMOVE_SMALLEST_NUM;
        EXPECT_EQ(Board::raiseRange(c.highest, index), c.rises) << c.highest;
        EXPECT_EQ(Board::botLimitFor(index), c.bot) << c.highest;
        EXPECT_EQ(Board::topLimitFor(index), c.top) << c.highest;
    }
    // Once risen, the same highest number raises nothing more.
    int index = 15;
    EXPECT_FALSE(Board::raiseRange(16384, index));
    EXPECT_EQ(index, 15);
}

TEST(BoardRules, GapsCloseOneRowPerPassAndEveryMovedBlockIsChecked) {
    Board b;
    b.place(0, 2, 8);
    b.place(0, 3, 16);
    b.place(1, 1, 2);
    (void)b.candidates();
    const std::vector<gameplay::Shift> moves = b.closeGaps();
    const std::vector<std::pair<Pos, Pos>> expected = {
        {{0, 2}, {0, 1}}, {{0, 3}, {0, 2}}, {{1, 1}, {1, 0}},  // first pass
        {{0, 1}, {0, 0}}, {{0, 2}, {0, 1}},                    // second pass
    };
    ASSERT_EQ(moves.size(), expected.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].from, expected[i].first) << i;
        EXPECT_EQ(moves[i].to, expected[i].second) << i;
    }
    EXPECT_EQ(textOf(b), "[[8,16],[2],[],[],[]]");
    for (auto [c, r] : {std::pair{0, 0}, {0, 1}, {1, 0}}) EXPECT_TRUE(b.isQueued(b.at(c, r).id));
}

TEST(BoardRules, RemovalsTakeTheirLevelAndLeaveDiamondsAndInfiniteBlocks) {
    // Rows 0 to 6 only for the clearing after a range rise.
    Board b = boardOf("[[2,\"D\",-1,4,2,8,16,2],[2],[4]]");
    auto gone = b.removeExponent(1);
    ASSERT_EQ(gone.size(), 3u);
    EXPECT_EQ(gone[0].pos, (Pos{0, 0}));
    EXPECT_EQ(gone[1].pos, (Pos{0, 4}));
    EXPECT_EQ(gone[2].pos, (Pos{1, 0}));
    EXPECT_EQ(textOf(b), "[[null,\"D\",-1,4,null,8,16,2],[],[4],[],[]]");

    Board c = boardOf("[[4,\"D\",-1],[2,4],[4]]");
    gone = c.removeNumber(4);
    EXPECT_EQ(gone.size(), 3u);
    EXPECT_EQ(textOf(c), "[[null,\"D\",-1],[2],[],[],[]]");

    Board d = boardOf("[[2,\"D\",-1,8],[4,16]]");
    gone = d.removeBelow(8);
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_EQ(textOf(d), "[[null,\"D\",-1,8],[null,16],[],[],[]]");
    EXPECT_EQ(d.count(), 4);
}

TEST(BoardRules, AQueuedCheckFollowsItsBlockWhenItMoves) {
    Board b;
    const uint32_t id = b.place(0, 1, 8);
    b.place(1, 0, 8);
    b.closeGaps();  // the 8 moves up beside the other one and stays queued
    EXPECT_EQ(b.find(id), (Pos{0, 0}));
    const std::vector<uint32_t> found = b.candidates();
    EXPECT_EQ(found.size(), 2u);
    EXPECT_TRUE(b.candidates().empty());  // drained
}

TEST(BoardRules, AMatchOnlyAboveMergesIntoTheUpperCell) {
    Board b = boardOf("[[4,4]]");
    (void)b.candidates();
    MergeEvent e;
    ASSERT_TRUE(b.merge(b.at(0, 1).id, e));
    EXPECT_EQ(e.target, (Pos{0, 0}));
    EXPECT_EQ(e.absorbed[0], (Pos{0, 1}));
    EXPECT_EQ(b.at(0, 0).num, 8);
    EXPECT_TRUE(b.at(0, 1).empty());
    EXPECT_FALSE(b.needsShift());
}

struct ScanCase {
    const char* name;
    std::string board;
    Pos checked;  ///< the only block queued
    std::string after;
    double score;
};

class Scan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scan, PicksTheBlockThatAbsorbs) {
    const ScanCase& c = GetParam();
    Board b = boardOf(c.board);
    (void)b.candidates();
    b.enqueue(b.at(c.checked.col, c.checked.row).id);
    const Resolution res = resolve(b);
    EXPECT_EQ(textOf(b), c.after) << c.name;
    EXPECT_EQ(res.score, c.score) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    BoardRules, Scan,
    ::testing::Values(
        // The block above is looked at only together with a side match; with a match below
        // and above and none beside, the checked block absorbs both.
        ScanCase{"above_and_below_without_a_side",
                 "[[4],[4,4,4],[4]]",
                 {1, 1},
                 "[[4],[16],[4],[],[]]",
                 16},
        // Only the first neighbour with more equal neighbours is taken: the other group is
        // not checked this move.
        ScanCase{"first_richer_neighbour_only",
                 "[[2],[2,2],[2],[2,2],[2]]",
                 {2, 0},
                 "[[],[16],[],[2,2],[2]]",
                 16},
        ScanCase{"a_richer_neighbour_absorbs_the_checked_block",
                 "[[2,2],[2],[]]",
                 {1, 0},
                 "[[8],[],[],[],[]]",
                 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardRules, ARidingDiamondOnTheTargetIsCollectedToo) {
    Board b;
    b.place(0, 0, 4, false, true);
    b.place(1, 0, 4);
    (void)b.candidates();
    MergeEvent e;
    ASSERT_TRUE(b.merge(b.at(0, 0).id, e));
    EXPECT_TRUE(e.targetRider);
    EXPECT_FALSE(e.absorbedRider[0]);
    EXPECT_FALSE(b.at(0, 0).rider);
}

}  // namespace
