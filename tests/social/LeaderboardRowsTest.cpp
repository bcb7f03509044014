// The leaderboard view's rows as data: who shows where, with which medal, and where the
// player's own row goes.
#include <gtest/gtest.h>

#include <set>

#include "screens/ReadableText.h"
#include "social/LeaderboardRows.h"

namespace {

using leaderboard::TopEntry;
using social::BoardRows;

std::vector<TopEntry> topOf(int n) {
    std::vector<TopEntry> top;
    for (int i = 1; i <= n; ++i) top.push_back({i, "p" + std::to_string(i), 1000 - i});
    return top;
}

struct Case {
    const char* name;
    int topSize;
    TopEntry own;
    int maxRows;
    size_t rows;  ///< rows shown in all
    int mineAt;   ///< index of the player's row, -1 none
    bool pinned;  ///< that row is pinned
    int mineMedal;
};

class RowLayout : public ::testing::TestWithParam<Case> {};

TEST_P(RowLayout, PlacesThePlayer) {
    const Case& c = GetParam();
    const auto rows = BoardRows(topOf(c.topSize), "me", c.own, c.maxRows);
    ASSERT_EQ(rows.size(), c.rows);
    int mineAt = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].mine) {
            EXPECT_EQ(mineAt, -1) << "one row of the player's";
            mineAt = static_cast<int>(i);
        }
        EXPECT_EQ(rows[i].pinned, rows[i].mine && c.pinned) << i;
        EXPECT_EQ(rows[i].medal, rows[i].rank >= 1 && rows[i].rank <= 3 ? rows[i].rank : 0);
    }
    EXPECT_EQ(mineAt, c.mineAt);
    if (mineAt >= 0) {
        EXPECT_EQ(rows[mineAt].name, "You");
        EXPECT_EQ(rows[mineAt].medal, c.mineMedal);
    }
}

// "me" is p-something only when the top holds the player: topOf names players p1, p2, ...
INSTANTIATE_TEST_SUITE_P(
    Rows, RowLayout,
    ::testing::Values(Case{"EmptyBoardNoScore", 0, {}, 10, 0, -1, false, 0},
                      Case{"EmptyBoardOwnBestOffline", 0, {0, "me", 500}, 10, 1, 0, true, 0},
                      Case{"BelowTheTopIsPinned", 12, {57, "me", 20}, 10, 11, 10, true, 0},
                      Case{"ShortTopAndNoScoreOfMine", 4, {}, 10, 4, -1, false, 0},
                      Case{"RankUnknownStillPinned", 10, {0, "me", 20}, 10, 11, 10, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowLayoutInTop, ThePlayersRowInTheTopIsMarkedThereNotPinned) {
    auto top = topOf(12);
    top[1].player = "me";  // second place
    const auto rows = BoardRows(top, "me", {2, "me", 998}, 10);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_TRUE(rows[1].mine);
    EXPECT_FALSE(rows[1].pinned);
    EXPECT_EQ(rows[1].medal, 2);
    EXPECT_EQ(rows[1].name, "You");
}

TEST(FriendlyNames, AreStableReadableAndHideTheId) {
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        const std::string id = "a1b2c3d4e5f6-" + std::to_string(i);
        const std::string name = social::FriendlyName(id);
        EXPECT_EQ(name, social::FriendlyName(id));
        EXPECT_EQ(name.find("a1b2"), std::string::npos);
        EXPECT_EQ(std::count(name.begin(), name.end(), ' '), 2) << name;
        names.insert(name);
    }
    EXPECT_GT(names.size(), 190u) << "players rarely share a name";
}

TEST(ReadableText, PaleAccentsDarkenUntilTheyRead) {
    using engine::Color;
    const Color card = Color::hex(0xf6ebe4), ink = Color::hex(0x5b4b6b);
    for (uint32_t accent : {0xf7a8c4u, 0xffd59eu, 0x3d5afeu}) {
        const Color c = readable_text::ReadableOn(Color::hex(accent), card, ink);
        EXPECT_GE(readable_text::ContrastRatio(c, card), 4.5f) << std::hex << accent;
    }
    // An accent that already reads is kept as it is.
    const Color dark = Color::hex(0x2a1f3d);
    EXPECT_EQ(readable_text::ReadableOn(dark, card, ink), dark);
    EXPECT_EQ(readable_text::GroupedDigits(32256), "32,256");
    EXPECT_EQ(readable_text::GroupedDigits(999), "999");
    EXPECT_EQ(readable_text::GroupedDigits(1000000), "1,000,000");
}

}  // namespace
