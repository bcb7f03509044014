/*
 * Checks the protocol's validation functions directly, with no server or Redis running. Two tables
 * pair an input with its expected verdict, first for a bare score on each kind of board and then
 * for a whole JSON submission; player ids are tried separately. Acceptance shows as an empty text
 * from the score check and as a filled value from the body parser, which otherwise fills in a
 * status and a text.
 */
#include <gtest/gtest.h>

#include "server/LeaderboardProtocol.h"

using namespace leaderboard;

TEST(LeaderboardProtocol, ScoresEachBoardHolds) {
    struct Case {
        BoardKind kind;
        std::int64_t score;
        bool ok;
    };
    // A number board takes powers of two from 1 to 2^62, the largest that fits a signed 64-bit
    // value, plus kMaxScore as the one exception. kMaxScore - 1 is neither, so it fails.
    const Case cases[] = {
        {BoardKind::Score, 0, true},
        {BoardKind::Score, kMaxScore, true},
        {BoardKind::Score, -1, false},
        {BoardKind::Number, 2048, true},
        {BoardKind::Number, 1, true},
        {BoardKind::Number, std::int64_t{1} << 62, true},
        {BoardKind::Number, kMaxScore, true},  // the game's value for 2^63 and up
        {BoardKind::Number, 0, false},
        {BoardKind::Number, 3000, false},
        {BoardKind::Number, kMaxScore - 1, false},
        {BoardKind::Exponent, 11, true},
        {BoardKind::Exponent, 1023, true},
        {BoardKind::Exponent, 1024, false},
        {BoardKind::Exponent, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkScore(c.kind, c.score).empty(), c.ok)
            << "kind " << static_cast<int>(c.kind) << " score " << c.score;
    }
}

TEST(LeaderboardProtocol, SubmissionBodies) {
    struct Case {
        const char* body;
        int status;  // 0 = accepted
    };
    // A whole number outside the board's range gives 422, while a wrong type, a fraction or a
    // broken body gives 400. The first oversized score is 2^63, which still fits an unsigned
    // 64-bit integer; the second, 10^23, fits no 64-bit integer.
    const Case cases[] = {
        {R"({"player":"abc","score":12})", 0},
        {R"({"player":"abc","score":9223372036854775807})", 0},
        {R"({"player":"abc","score":9223372036854775808})", 422},
        {R"({"player":"abc","score":100000000000000000000000})", 422},
        {R"({"player":"abc","score":-5})", 422},
        {R"({"player":"abc","score":1.5})", 400},
        {R"({"player":"abc","score":"12"})", 400},
        {R"({"player":"abc"})", 400},
        {R"({"score":12})", 400},
        {R"({"player":12,"score":12})", 400},
        {R"({"player":"","score":12})", 400},
        {R"({"player":"a/b","score":12})", 400},
        {R"({"player":"abc","score":12)", 400},
        {R"([1,2])", 400},
        {"", 400},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so a status or text left by an earlier refusal cannot satisfy
        // the checks.
        ScoreProblem problem;
        auto r = parseSubmitRequest(c.body, BoardKind::Score, problem);
        EXPECT_EQ(r.has_value(), c.status == 0) << c.body;
        if (c.status != 0) {
            EXPECT_EQ(problem.status, c.status) << c.body;
            EXPECT_FALSE(problem.text.empty()) << c.body;
        }
    }
    ScoreProblem problem;
    auto big = parseSubmitRequest(R"({"player":"p-1","score":9223372036854775807})",
                                  BoardKind::Score, problem);
    ASSERT_TRUE(big);
    // Catches a detour through double, which would round 2^63 - 1 up to 2^63.
    EXPECT_EQ(big->score, kMaxScore);
    EXPECT_EQ(big->player, "p-1");
}

TEST(LeaderboardProtocol, PlayerIds) {
    EXPECT_TRUE(validPlayerId("Zx9._-"));
    EXPECT_TRUE(validPlayerId(std::string(128, 'a')));
    EXPECT_FALSE(validPlayerId(std::string(129, 'a')));
    EXPECT_FALSE(validPlayerId(""));
    for (const char* bad : {"a b", "a%20", "ä", "a:b", "a\nb"})
        EXPECT_FALSE(validPlayerId(bad)) << bad;
}
