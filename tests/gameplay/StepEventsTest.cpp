// The step the game runs for a shot: its events in the order the board shows them, read from
// the game after a shot through the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayFixture.h"
#include "data/GameData.h"
#include "gameplay/Step.h"

namespace {

using gameplay::EventKind;

/// The events of a step as short words: a merge and a shift carry their cycle.
std::vector<std::string> words(const gameplay::Step& s) {
    std::vector<std::string> out;
    for (const gameplay::Event& e : s.events) {
        const std::string chain = std::to_string(e.chain);
        switch (e.kind) {
            case EventKind::Landed:
                out.push_back("landed");
                break;
            case EventKind::DiamondCollected:
                out.push_back("diamond");
                break;
            case EventKind::Merged:
                out.push_back("merged" + chain + "x" + std::to_string(e.merge.count));
                break;
            case EventKind::Shifted:
                out.push_back("shifted" + chain);
                break;
            case EventKind::ScoreChanged:
                out.push_back("score+" + std::to_string(static_cast<long long>(e.delta)));
                break;
            case EventKind::HighestReached:
                out.push_back("highest" + std::to_string(static_cast<long long>(e.number)));
                break;
            case EventKind::InfiniteBlock:
                out.push_back("infinite");
                break;
            case EventKind::RangeRose:
                out.push_back("range");
                break;
            case EventKind::Removed:
                out.push_back("removed");
                break;
            case EventKind::PopupRequested:
                out.push_back(e.popup == gameplay::PopupAsk::Compliment     ? "ask:Compliment"
                              : e.popup == gameplay::PopupAsk::RateUs       ? "ask:RateUs"
                              : e.popup == gameplay::PopupAsk::DoubleChance ? "ask:DoubleChance"
                                                                            : "ask:Achievement");
                break;
            case EventKind::GameOver:
                out.push_back("over");
                break;
        }
    }
    return out;
}

struct StepCase {
    const char* name;
    std::string board;  // driver commands that set the board and the waiting block
    int column;
    std::vector<std::string> events;
};

class ShotStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(ShotStep, TheGameRunsTheStepOfItsShot) {
    const StepCase& c = GetParam();
    Play p;
    p.run(c.board);
    p.fireAndLand(c.column);
    const gameplay::Step step = p.inWorld([] { return GameManager::instance().LastStep(); });
    EXPECT_EQ(words(step), c.events);
    p.run("settle");
}

INSTANTIATE_TEST_SUITE_P(
    Play, ShotStep,
    ::testing::Values(
        StepCase{"lands alone", "cell 0 0 8\npreview 2", 1, {"landed"}},
        StepCase{"a new highest number alone", "cell 0 0 2\npreview 4", 1, {"landed", "highest4"}},
        StepCase{"takes a diamond block",
                 "cell 1 0 diamond\npreview 2",
                 1,
                 {"landed", "diamond", "highest2"}},
        // The block above absorbs the shot, then meets its equal beside it: two cycles.
        StepCase{"a chain of two",
                 "cell 0 0 4\ncell 1 0 2\npreview 2",
                 1,
                 {"landed", "merged0x1", "score+4", "merged1x1", "score+8", "highest8"}},
        StepCase{"the last cell of a full board",
                 "cell 0 0 2\ncell 0 1 4\ncell 0 2 2\ncell 0 3 4\ncell 0 4 2\ncell 0 5 4\n"
                 "cell 1 0 4\ncell 1 1 2\ncell 1 2 4\ncell 1 3 2\ncell 1 4 4\ncell 1 5 2\n"
                 "cell 1 6 4\ncell 2 0 2\ncell 2 1 4\ncell 2 2 2\ncell 2 3 4\ncell 2 4 2\n"
                 "cell 2 5 4\ncell 2 6 2\ncell 3 0 4\ncell 3 1 2\ncell 3 2 4\ncell 3 3 2\n"
                 "cell 3 4 4\ncell 3 5 2\ncell 3 6 4\ncell 4 0 2\ncell 4 1 4\ncell 4 2 2\n"
                 "cell 4 3 4\ncell 4 4 2\ncell 4 5 4\ncell 4 6 2\npreview 8",
                 0,
                 {"landed", "highest8", "over"}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(ShotStep, ACollectedRiderStartsTheCountToTheNextOneOver) {
    Play p;
    p.run("cell 0 0 2\npreview 2");
    // A few waiting blocks count towards the next riding diamond first.
    const int diamonds = p.inWorld([] {
        GameManager& gm = GameManager::instance();
        EXPECT_TRUE(gm.SpawnDiamond());
        return GameData::GetDiamond();
    });
    p.fireAndLand(0);
    const gameplay::Step step = p.inWorld([] { return GameManager::instance().LastStep(); });
    EXPECT_TRUE(step.has(EventKind::DiamondCollected)) << ::testing::PrintToString(words(step));
    p.run("settle");
    p.inWorld([diamonds] {
        GameManager& gm = GameManager::instance();
        EXPECT_EQ(gm.DiamondSpawnCounter(), 0);
        EXPECT_FALSE(gm.play.hasDiamondOnboard);
        EXPECT_EQ(GameData::GetDiamond(), diamonds + 1);
    });
}

TEST(ShotStep, ANewGameStartsEveryCountOver) {
    Play p;
    p.run("cell 0 0 2\npreview 2");
    p.inWorld([] {
        GameManager& gm = GameManager::instance();
        gm.play.revive();
        gm.play.paidUse(true);
        gm.SpawnDiamond();
    });
    p.fireAndLand(0);
    p.run("settle");
    p.inWorld([] {
        GameManager& gm = GameManager::instance();
        gm.Restart(0, 0);
        EXPECT_EQ(gm.ReviveCount(), 0);
        EXPECT_TRUE(gm.play.canRevive);
        EXPECT_EQ(gm.play.hammerCount, 0);
        EXPECT_EQ(gm.Score(), 0);
        EXPECT_EQ(gm.play.rowOffset, 0);
        EXPECT_FALSE(gm.play.hasDiamondOnboard);
    });
}

}  // namespace
