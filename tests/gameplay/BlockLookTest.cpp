// What the board shows while it plays a move: digits on every frame of a merge, the one crown
// of the board worn clear of them, and the chain's callouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardFixture.h"
#include "effects/ChainText.h"
#include "gameplay/Block.h"

namespace {

/// Every block on the board and whether it shows its number (the sign for the infinite block).
std::vector<std::string> blanks(Board& b) {
    return b.inWorld([] {
        std::vector<std::string> out;
        GameManager& gm = GameManager::instance();
        for (int c = 0; c < Constant::MAX_COLLUMN; ++c)
            for (int r = 0; r < Constant::MAX_ROW; ++r) {
                const Block* k = gm.blocks[c][r];
                if (!k || k->isCoin) continue;
                const bool shows = k->num == -1
                                       ? k->infIcon->visible && k->infIcon->color.a > 0.5f
                                       : k->drawnText() != "" && k->numberText->color.a > 0.5f;
                if (!shows) out.push_back(std::to_string(c) + "," + std::to_string(r));
            }
        return out;
    });
}

/// The cells whose block wears a crown.
std::vector<std::string> crowns(Board& b) {
    return b.inWorld([] {
        std::vector<std::string> out;
        GameManager& gm = GameManager::instance();
        for (int c = 0; c < Constant::MAX_COLLUMN; ++c)
            for (int r = 0; r < Constant::MAX_ROW; ++r)
                if (const Block* k = gm.blocks[c][r]; k && k->crownIcon->visible)
                    out.push_back(std::to_string(c) + "," + std::to_string(r));
        return out;
    });
}

TEST(BlockLook, AMergingBlockShowsItsNumberOnEveryFrame) {
    Board b;
    // A chain of five merges, the last one making the infinite block.
    b.run("cell 0 0 " + pow2(308) + "\ncell 0 1 " + pow2(307) + "\ncell 0 2 " + pow2(306) +
          "\ncell 0 3 " + pow2(305) + "\npreview " + pow2(305));
    b.run(tapCell(b, 0, 5));
    int frames = 0;
    while (b.dump()["busy"].get<bool>() && frames < 600) {
        b.run("wait 0.0166667");
        ++frames;
        ASSERT_EQ(blanks(b), std::vector<std::string>{}) << "frame " << frames;
    }
    EXPECT_GT(frames, 30);
    EXPECT_EQ(b.dump()["board"].dump(), "[[-1],[],[],[],[]]");
}

struct CrownCase {
    const char* name;
    std::string setup;
    std::vector<std::string> crowned;
    friend void PrintTo(const CrownCase& c, std::ostream* os) { *os << c.name; }
};

class Crowns : public ::testing::TestWithParam<CrownCase> {};

TEST_P(Crowns, OneBlockOfTheBoardWearsTheCrown) {
    Board b;
    b.run(GetParam().setup);
    b.run("settle");
    EXPECT_EQ(crowns(b), GetParam().crowned);
}

INSTANTIATE_TEST_SUITE_P(
    Board, Crowns,
    ::testing::Values(
        CrownCase{"BelowFiveTwelveNone", "cell 0 0 256\ncell 1 0 128", {}},
        CrownCase{"TheHighestNumber", "cell 0 0 512\ncell 1 0 1024\ncell 2 0 2", {"1,0"}},
        // Two equal highest blocks apart: the crown stays one.
        CrownCase{"OneOfTwoEquals", "cell 0 0 4096\ncell 3 0 4096\ncell 1 0 8", {"0,0"}},
        // The infinite block outranks the largest number, and two of them share one crown.
        CrownCase{"TheInfiniteBlockOverTheLargestNumber",
                  "cell 0 0 " + pow2(308) + "\ncell 1 0 inf\ncell 3 0 inf",
                  {"1,0"}},
        CrownCase{"ALandingThatRaisesTheHighestTakesIt",
                  "cell 0 0 512\ncell 2 0 64\npreview 1024\nshoot 1",
                  {"1,0"}},
        CrownCase{"AMergeThatRaisesTheHighestTakesIt",
                  "cell 0 0 512\ncell 2 0 512\npreview 512\nshoot 2",
                  {"2,0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockLook, ASmashedCrownPassesToAnEqualBlock) {
    Board b;
    b.run("cell 0 0 4096\ncell 3 0 4096\nsettle");
    ASSERT_EQ(crowns(b), std::vector<std::string>{"0,0"});
    b.run("tap Game/OnHammerClicked\nwait 0.4\n" + tapCell(b, 0, 0) + "\nwait 3\nsettle");
    EXPECT_EQ(b.dump()["board"].dump(), "[[],[],[],[4096],[]]");
    EXPECT_EQ(crowns(b), std::vector<std::string>{"3,0"});
}

TEST(BlockLook, ARestoredBoardWearsOneCrown) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("zorbly-crown-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        Board b(7, true, dir.string());
        // A game with no score yet is not kept: the second shot merges.
        b.run(
            "cell 0 0 4096\ncell 2 0 4096\ncell 4 0 inf\npreview 2\nshoot 1\npreview 2\n"
            "shoot 1");
        EXPECT_EQ(crowns(b), std::vector<std::string>{"4,0"});
    }
    {
        Board again(7, false, dir.string());
        again.run("settle");
        EXPECT_EQ(again.dump()["board"].dump(), "[[4096],[4],[4096],[],[-1]]");
        EXPECT_EQ(crowns(again), std::vector<std::string>{"4,0"});
    }
    std::filesystem::remove_all(dir);
}

TEST(BlockLook, TheCrownSitsAboveTheDigits) {
    Board b;
    b.run("cell 0 1 4096\ncell 0 0 2\nsettle\nwait 0.5");
    b.inWorld([] {
        const Block* k = GameManager::instance().blocks[0][1];
        ASSERT_TRUE(k->crownIcon->visible);
        // The digits' tops sit at most 0.4 em above the text's line; the crown stays clear of
        // them, and inside the column so it never covers a neighbour's digits.
        const float digitsTop = k->numberText->position().y + 0.4f * k->numberText->fontSize * 0.1f;
        const engine::Rect crown = k->crownIcon->worldBounds();
        const engine::Rect body = k->renderer->worldBounds();
        EXPECT_GT(crown.y, digitsTop + 0.1f);
        EXPECT_GE(crown.x, body.x);
        EXPECT_LE(crown.x + crown.w, body.x + body.w);
    });
}

/// The callout on screen and its size, if one shows.
struct Callout {
    std::string words;
    float size = 0;
};

std::vector<Callout> callouts(Board& b) {
    return b.inWorld([] {
        std::vector<Callout> out;
        for (const auto& n : GameManager::instance().blockHolder->children())
            if (auto* c = dynamic_cast<ChainText*>(n.get()); c && c->activeSelf() && !c->leaving())
                out.push_back({c->text(), c->localScale().x});
        return out;
    });
}

/// Shoot into column 0 and play the move frame by frame: the callouts in the order they
/// appeared, each with the largest size it reached.
std::vector<Callout> playChain(Board& b, int landingRow) {
    b.run(tapCell(b, 0, landingRow));
    std::vector<Callout> seen;
    for (int frames = 0; frames < 600 && (frames < 2 || b.dump()["busy"].get<bool>()); ++frames) {
        b.run("wait 0.0166667");
        for (const Callout& c : callouts(b)) {
            if (seen.empty() || seen.back().words != c.words) seen.push_back({c.words, 0});
            if (seen.back().words == c.words) seen.back().size = std::max(seen.back().size, c.size);
        }
    }
    return seen;
}

TEST(ChainCallout, EveryLinkAfterTheFirstShowsItsDepthLargerThanTheOneBefore) {
    Board b;
    b.run("cell 0 0 64\ncell 0 1 32\ncell 0 2 16\ncell 0 3 8\ncell 0 4 4\ncell 0 5 2\npreview 2");
    const std::vector<Callout> seen = playChain(b, 6);
    std::vector<std::string> words;
    for (const Callout& c : seen) words.push_back(c.words);
    EXPECT_EQ(words, (std::vector<std::string>{"COMBO \u00d72", "COMBO \u00d73", "COMBO \u00d74",
                                               "COMBO \u00d75", "COMBO \u00d76"}));
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i].size, seen[i - 1].size) << i;
    EXPECT_EQ(b.dump()["board"].dump(), "[[128],[],[],[],[]]");
}

TEST(ChainCallout, ASingleMergeHasNone) {
    Board b;
    b.run("cell 0 0 8\ncell 0 1 2\npreview 2");
    EXPECT_TRUE(playChain(b, 2).empty());
    EXPECT_EQ(b.dump()["board"].dump(), "[[8,4],[],[],[],[]]");
}

}  // namespace
