// Ranking over HTTP: the order of the boards, the greater-only rule on exact 64-bit scores, and
// how equal scores are ordered.
#include <gtest/gtest.h>

#include "ServiceFixture.h"

using namespace leaderboard;
using server_testing::ServiceFixture;

namespace {

std::vector<std::pair<std::string, std::int64_t>> topOf(LeaderboardClient& c,
                                                        std::string_view board, int n = 100) {
    auto r = c.top(board, n);
    EXPECT_TRUE(r.ok()) << r.status << " " << r.error;
    std::vector<std::pair<std::string, std::int64_t>> out;
    if (!r.ok()) return out;
    for (std::size_t i = 0; i < r.value->entries.size(); ++i) {
        const auto& e = r.value->entries[i];
        EXPECT_EQ(e.rank, static_cast<std::int64_t>(i + 1));
        out.emplace_back(e.player, e.score);
    }
    return out;
}

}  // namespace

class LeaderboardRanking : public ServiceFixture {};

TEST_F(LeaderboardRanking, RanksFromTheTopAndKeepsOnlyABetterScore) {
    auto c = client();
    auto first = c.submit("classic-score", "ann", 500);
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(first.value->rank, 1);
    EXPECT_EQ(first.value->score, 500);

    ASSERT_TRUE(c.submit("classic-score", "bob", 900).ok());
    ASSERT_TRUE(c.submit("classic-score", "cat", 100).ok());

    // A lower or equal score changes nothing and answers the standing best.
    for (std::int64_t worse : {400, 500}) {
        auto r = c.submit("classic-score", "ann", worse);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.value->score, 500);
        EXPECT_EQ(r.value->rank, 2);
    }
    auto better = c.submit("classic-score", "cat", 1000);
    ASSERT_TRUE(better.ok());
    EXPECT_EQ(better.value->rank, 1);
    EXPECT_EQ(better.value->score, 1000);

    using Top = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(topOf(c, "classic-score"), (Top{{"cat", 1000}, {"bob", 900}, {"ann", 500}}));
    EXPECT_EQ(topOf(c, "classic-score", 2), (Top{{"cat", 1000}, {"bob", 900}}));

    auto ann = c.player("classic-score", "ann");
    ASSERT_TRUE(ann.ok());
    EXPECT_EQ(ann.value->rank, 3);
    EXPECT_EQ(ann.value->score, 500);

    // Boards are separate.
    EXPECT_TRUE(topOf(c, "time-score").empty());
    EXPECT_EQ(c.player("time-score", "ann").status, 404);
}

TEST_F(LeaderboardRanking, ScoresBeyondTwoToThe53AreComparedAndAnsweredExactly) {
    auto c = client();
    const std::int64_t big = std::int64_t{1} << 53;
    // big and big + 1 are the same double; the board still tells them apart, whichever
    // arrives first.
    ASSERT_TRUE(c.submit("time-score", "low", big).ok());
    ASSERT_TRUE(c.submit("time-score", "high", big + 1).ok());
    ASSERT_TRUE(c.submit("time-score", "top", kMaxScore - 1).ok());

    // kMaxScore and kMaxScore - 1 are one double too: the greater-only rule uses the exact
    // values.
    auto up = c.submit("time-score", "top", kMaxScore);
    ASSERT_TRUE(up.ok());
    EXPECT_EQ(up.value->score, kMaxScore);
    auto down = c.submit("time-score", "top", kMaxScore - 1);
    ASSERT_TRUE(down.ok());
    EXPECT_EQ(down.value->score, kMaxScore);
    auto lowUp = c.submit("time-score", "low", big + 1);  // beats big by one
    ASSERT_TRUE(lowUp.ok());
    EXPECT_EQ(lowUp.value->score, big + 1);

    using Top = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(topOf(c, "time-score"),
              (Top{{"top", kMaxScore}, {"high", big + 1}, {"low", big + 1}}));
}

TEST_F(LeaderboardRanking, EqualScoresRankInTheOrderTheyWereReached) {
    auto c = client();
    // Ids chosen so that neither their byte order nor its reverse gives the arrival order.
    ASSERT_TRUE(c.submit("classic-exponent", "m", 11).ok());
    ASSERT_TRUE(c.submit("classic-exponent", "z", 11).ok());
    ASSERT_TRUE(c.submit("classic-exponent", "a", 11).ok());
    ASSERT_TRUE(c.submit("classic-exponent", "late", 10).ok());
    ASSERT_TRUE(c.submit("classic-exponent", "late", 11).ok());
    // Sending the same score again does not move a player back.
    ASSERT_TRUE(c.submit("classic-exponent", "m", 11).ok());

    using Top = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(topOf(c, "classic-exponent"), (Top{{"m", 11}, {"z", 11}, {"a", 11}, {"late", 11}}));
    EXPECT_EQ(c.player("classic-exponent", "a").value->rank, 3);
}

TEST_F(LeaderboardRanking, ValuesTheGamePostsReachEveryBoard) {
    auto c = client();
    // A highest number of 2048 goes to the number board, 11 to the exponent board; numbers
    // from 2^63 up arrive as the largest 64-bit value.
    const std::pair<const char*, std::int64_t> posts[] = {
        {"classic-score", 123456}, {"classic-number", 2048},   {"classic-exponent", 11},
        {"time-score", kMaxScore}, {"time-number", kMaxScore}, {"time-exponent", 1023},
    };
    for (const auto& [board, value] : posts) {
        auto r = c.submit(board, "player-1", value);
        ASSERT_TRUE(r.ok()) << board << ": " << r.error;
        EXPECT_EQ(r.value->rank, 1);
        auto back = c.player(board, "player-1");
        ASSERT_TRUE(back.ok()) << board;
        EXPECT_EQ(back.value->score, value) << board;
    }
}
