// A game's whole life: the end in both modes, the continue, the saved game and the settle step.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BoardFixture.h"
#include "data/GameData.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/render/DrawList.h"
#include "gameplay/AlertSignController.h"
#include "gameplay/GameManager.h"
#include "screens/StateContinue.h"
#include "screens/StateManager.h"

namespace {

TEST(Lifecycle, ClassicEndsOnlyWhenEveryColumnReachesRowSixAfterSettling) {
    Board b;
    // One column of seven never ends the game by itself.
    b.run(fullColumn(0, 7, 0) + "preview 2048\nshoot 1");
    EXPECT_EQ(b.dump()["state"], "Playing");
    Board full;
    full.run(oneCellFromLost() + "preview 4096\nshoot 4");
    auto d = full.dump();
    EXPECT_EQ(d["state"], "End");
    // Game over erases the saved game, whatever the player does next.
    EXPECT_EQ(full.get("gameDataClassic"), "\"\"");
    EXPECT_EQ(d["popups"].dump(), "[\"Continue\"]");  // the first loss offers a continue
}

// The two 16s become a 32 at row 5, which leaves row 6 of column 4 empty. A check for the end made
// when the shot lands, before the merge, would stop this game wrongly.
TEST(Lifecycle, AShotThatMergesIntoTheLastRowSixCellDoesNotEndTheGame) {
    Board b;
    // Column 4 ends in a 16 at row 5; the shot of 16 lands in row 6 and merges upward.
    b.run(fullColumn(0, 7, 0) + fullColumn(1, 7, 5) + fullColumn(2, 7, 0) + fullColumn(3, 7, 5) +
          "cell 4 0 2048\ncell 4 1 1024\ncell 4 2 512\ncell 4 3 256\ncell 4 4 128\ncell 4 5 16\n"
          "preview 16\nshoot 4");
    EXPECT_EQ(b.dump()["state"], "Playing");
}

TEST(Lifecycle, TheTimeAlertIsDrawnBehindTheBlocksItWarnsAbout) {
    Board b(7, false);
    b.run("mode time\ntaptoplay\n" + fullColumn(0, 7, 0) + "wait 0.5");
    ASSERT_TRUE(b.dump()["alert"].get<bool>());
    b.inWorld([] {
        engine::World& world = engine::World::require();
        engine::DrawList list;
        world.buildDrawList(list);
        const auto& sign = GameManager::instance().alertSignController->alertSprite->mesh;
        ptrdiff_t at = -1, firstDigit = -1;
        for (size_t i = 0; i < list.commands.size(); ++i) {
            const engine::DrawCommand& c = list.commands[i];
            if (c.kind == engine::DrawCommand::MeshKind && c.mesh == sign) at = i;
            if (c.kind == engine::DrawCommand::TextKind && firstDigit < 0 && !c.text.empty())
                firstDigit = i;
        }
        ASSERT_GE(at, 0) << "the sign is drawn";
        ASSERT_GE(firstDigit, 0);
        // The line runs under the digits of the blocks crossing it, never through them.
        EXPECT_LT(at, firstDigit);
    });
}

TEST(Lifecycle, TimeBoardAlertsThenEndsOnceRowSixCrossesTheEndLine) {
    Board b(7, false);
    // One full column is enough here, unlike in the classic mode, because the board sinks and its
    // lowest block reaches the line.
    b.run("mode time\ntaptoplay\n" + fullColumn(0, 7, 0) + "wait 0.1");
    auto d = b.dump();
    EXPECT_EQ(d["mode"], "Time");
    EXPECT_TRUE(d["alert"].get<bool>());
    EXPECT_EQ(d["state"], "Playing");
    // 0.06 units at half of 0.07 per second: about 1.7 s, then 0.8 s of warning.
    b.run("wait 1.4");
    // 1.5 s have passed, just short of the 1.7 s the column needs to reach the line.
    EXPECT_EQ(b.dump()["state"], "Playing");
    // This brings the total to 3.1 s, past the crossing and the warning together, which take about
    // 2.5 s.
    b.run("wait 1.6");
    EXPECT_EQ(b.dump()["state"], "End");
}

TEST(Lifecycle, TimeBoardIsDrawnAtTheRulesSinkAndAContinueLiftsIt) {
    Board b(7, false);
    b.run("mode time\ntaptoplay\ncell 0 0 2\nwait 1");
    const double offset = b.inWorld([] { return GameManager::instance().play.rowOffset; });
    // 0.07 units a second while nothing is near the end line.
    EXPECT_NEAR(offset, 0.07, 0.005);
    EXPECT_NEAR(b.dump()["holderY"].get<double>(), Constant::BLOCKS_HOLDER_START_Y - offset, 1e-3);
    // A merge lifts the rules' board at once; the drawn one follows.
    b.run("preview 2\nshoot 0\nsettle");
    const double lifted = b.inWorld([] { return GameManager::instance().play.rowOffset; });
    EXPECT_LT(lifted, offset);
    b.inWorld([] { GameManager::instance().play.revive(); });
    EXPECT_EQ(b.inWorld([] { return GameManager::instance().play.rowOffset; }), 0.f);
}

TEST(Lifecycle, PausedGameDoesNotSinkOrCountTime) {
    Board b(7, false);
    b.run("mode time\ntaptoplay\ncell 0 0 2\nwait 0.5");
    b.setPause(true);  // what the screen manager does while a popup shows
    // Both values are read after the pause begins, so they are the exact values that must still
    // stand 2 s later.
    double y = b.dump()["holderY"].get<double>();
    double t = b.dump()["gameDuration"].get<double>();
    b.run("wait 2");
    auto d = b.dump();
    EXPECT_DOUBLE_EQ(d["holderY"].get<double>(), y);
    EXPECT_DOUBLE_EQ(d["gameDuration"].get<double>(), t);
}

TEST(Lifecycle, ContinueRemovesWholeLevelsFromTheBottomOfTheRange) {
    Board b;
    // Ten blocks: 2 2 4 4 8 8 16 32 64 128 spread so nothing merges.
    b.run(
        "cell 0 0 2\ncell 2 0 2\ncell 4 0 4\ncell 0 1 4\ncell 2 1 8\ncell 4 1 8\n"
        "cell 1 0 16\ncell 3 0 32\ncell 1 1 64\ncell 3 1 128\nsettle");
    // Makes sure the ten blocks neither merged nor ended the game, as the quota below counts on
    // all of them.
    ASSERT_EQ(b.dump()["state"], "Playing");
    b.run("setting diamond int 500");
    // Ends the game although the board has plenty of room, so a small layout is enough to test the
    // continue.
    b.forceEnd();
    b.run("settle\ncontinue\nsettle");
    auto d = b.dump();
    EXPECT_EQ(d["reviveCount"], 1);
    EXPECT_EQ(d["state"], "Playing");
    // The quota is floor(30 / 7) = 4: the 2s and the 4s go (whole levels), nothing more.
    EXPECT_EQ(d["board"].dump(), "[[],[16,64],[8],[32,128],[8]]");
}

// The continue is one step, decided when it is paid for: the cleared blocks, the gap they
// leave closing and the merge after it are the rules' at once, and a riding diamond on a
// cleared block reaches the wallet once, in that commit; the board then plays that step.
TEST(Lifecycle, AContinueIsOneStepDecidedWhenItIsPaid) {
    Board b;
    // Column 0: a 2 with a riding diamond over an 8; column 1: an 8 beside the 2.
    b.run("cell 1 0 8\npreview 2 diamond\nshoot 0\nsettle\npreview 8\nshoot 0\nsettle");
    ASSERT_EQ(b.dump()["board"].dump(), "[[2,8],[8],[],[],[]]");
    b.run("setting diamond int 500");
    b.forceEnd();
    b.run("settle");
    auto diamonds = [&b] { return b.inWorld([] { return GameData::GetDiamond(); }); };
    const int wallet = diamonds();
    const int price = b.inWorld([] {
        return dynamic_cast<StateContinue*>(StateManager::instance()->FindPopup("Continue"))->price;
    });
    b.run("tap Continue/OnContinueWithCoinClicked");
    auto model = [&b] {
        return b.inWorld([] {
            const gameplay::Board& board = GameManager::instance().play.board;
            return std::make_pair(board.at(0, 0).num, board.at(1, 0).num);
        });
    };
    // Nothing has played yet: the 2 is gone, the 8 under it rose and merged, and the rider is
    // in the wallet with the price taken.
    ASSERT_EQ(b.dump()["state"], "End");
    const auto [left, right] = model();
    EXPECT_EQ(left + right, 16) << left << " " << right;
    EXPECT_EQ(diamonds(), wallet - price + 1);
    b.run("settle");
    EXPECT_EQ(diamonds(), wallet - price + 1) << "the rider is paid once";
    EXPECT_EQ(b.dump()["state"], "Playing");
    const gameplay::Step step = b.inWorld([] { return GameManager::instance().LastStep(); });
    ASSERT_FALSE(step.events.empty());
    EXPECT_EQ(step.events[0].kind, gameplay::EventKind::Removed);
    EXPECT_EQ(step.events[0].at.col, 0);
    EXPECT_EQ(step.events[0].at.row, 0);
    EXPECT_TRUE(step.events[0].cell.rider);
    EXPECT_EQ(step.count(gameplay::EventKind::Removed), 1);
    EXPECT_EQ(step.count(gameplay::EventKind::Shifted), 1);
    EXPECT_EQ(step.count(gameplay::EventKind::Merged), 1);
    // The board shows what the step decided.
    const auto [l, r] = model();
    EXPECT_EQ(b.dump()["board"][0].dump(), l ? "[" + std::to_string(int(l)) + "]" : "[]");
    EXPECT_EQ(b.dump()["board"][1].dump(), r ? "[" + std::to_string(int(r)) + "]" : "[]");
}

// Nothing of a lost game leaks into the next: not the continue it used, its booster prices,
// its infinite block or its count towards the next riding diamond.
TEST(Lifecycle, ANewGameAfterAContinuedOneStartsFresh) {
    Board b;
    const std::string big = pow2(307);
    // Three blocks of 2^307 make the infinite one. Both free uses are taken away so that the
    // hammer and the spanner are paid and their prices rise. The small blocks come only after the
    // achievement popup, whose closing clears numbers below the range.
    b.run(
        "setting freeHammer int 0\nsetting freeSpanner int 0\nsetting diamond int 1000\n"
        "cell 0 0 " +
        big + "\ncell 2 0 " + big + "\npreview " + big + "\nshoot 1\nachievement\nsettle");
    // The hammer removes the 4, so the 8 below it moves up to row 0, and that is the block the
    // spanner then swaps with the 16.
    b.run("cell 3 0 4\ncell 3 1 8\ncell 4 0 16\nsettle\ntap Game/OnHammerClicked\nwait 0.4\n" +
          tapCell(b, 3, 0) + "\nwait 3\nsettle\ntap Game/OnSpannerClicked\nwait 0.4\n" +
          tapCell(b, 3, 0) + "\nwait 0.1\n" + tapCell(b, 4, 0) + "\nwait 3\nsettle");
    // Three more waiting blocks take the count past 1, the value a new game starts with, so the
    // last check can tell the two apart.
    b.run("preview 2\nshoot 0\npreview 2\nshoot 2\npreview 2\nshoot 4");
    // Adds two values that are read from the game itself to the dump, so every stage can be
    // checked in one place.
    auto game = [&b] {
        auto d = b.dump();
        b.inWorld([&d] {
            const GameManager& g = GameManager::instance();
            d["hasInf"] = g.HasInf();
            d["spawnCounter"] = g.DiamondSpawnCounter();
        });
        return d;
    };
    auto d = game();
    // These asserts prove that every value differs from that of a new game. Otherwise the checks
    // after the restart could pass without anything having been reset.
    ASSERT_EQ(d["board"][1].dump(), "[-1]");
    ASSERT_TRUE(d["hasInf"].get<bool>());
    ASSERT_EQ(d["boosters"]["hammer"]["price"], 110);
    ASSERT_EQ(d["boosters"]["spanner"]["price"], 160);
    ASSERT_GT(d["spawnCounter"].get<int>(), 1);
    b.forceEnd();
    b.run("settle\nwait 0.5\ncontinue\nsettle");
    ASSERT_EQ(game()["reviveCount"], 1);

    // The game is ended a second time, since the first end was used up by the continue; the
    // restart now follows a game with a revive count of 1.
    b.forceEnd();
    b.run("settle\nwait 0.5\nrestart\nsettle");
    d = game();
    EXPECT_EQ(d["reviveCount"], 0);
    EXPECT_EQ(d["score"], 0);
    EXPECT_EQ(d["board"].dump(), "[[],[],[],[],[]]");
    EXPECT_FALSE(d["hasInf"].get<bool>());
    EXPECT_EQ(d["boosters"]["hammer"]["price"], 100);
    EXPECT_EQ(d["boosters"]["spanner"]["price"], 150);
    EXPECT_EQ(d["spawnCounter"], 1);  // the new game's first waiting block
}

TEST(Lifecycle, ShotThatMergesNothingPlaysPut) {
    Board b;
    b.run("preview 4\nshoot 0");
    auto sounds = b.dump()["sounds"];
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "Put"), sounds.end());
    // The new 4 stands beside the 4 from the first shot, so this shot has equals to merge with.
    // The check below also relies on the dump no longer listing the first shot's sounds.
    b.run("cell 1 0 4\npreview 4\nshoot 1");
    sounds = b.dump()["sounds"];
    EXPECT_EQ(std::find(sounds.begin(), sounds.end(), "Put"), sounds.end());
}

TEST(Lifecycle, EverySettledMoveIsSavedAndRestoredInTheNextRun) {
    // The process id keeps parallel test processes apart, and the removal below clears what an
    // aborted run may have left.
    auto dir =
        std::filesystem::temp_directory_path() / ("zorbly-roundtrip-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string board;
    {
        Board first(7, true, dir.string());
        // No background command is given, so the file can only come from the save that follows a
        // settled move. The shot in column 1 merges into the 8 in column 0, which gives 16.
        first.run("cell 0 0 8\ncell 2 0 64\ncell 2 1 2\npreview 8\nshoot 1\nwait 0.5");
        auto d = first.dump();
        board = d["board"].dump();
        EXPECT_EQ(board, "[[16],[],[64,2],[],[]]");
        // The program is killed here: nothing else writes the game.
    }
    {
        Board second(9, false, dir.string());
        second.run("settle");
        auto d = second.dump();
        EXPECT_EQ(d["board"].dump(), board);
        // The saved board is already in place while the game still waits for the first tap.
        EXPECT_EQ(d["state"], "TouchToPlay");
        EXPECT_EQ(d["score"], 16);
    }
    std::filesystem::remove_all(dir);
}

struct RestoreCase {
    const char* name;
    // The saved game as JSON. Blocks and previews are stored as exponents, so index 5 is 32 and a
    // currentNumIndex of 3 is a waiting 8; the older form stores the numbers themselves.
    std::string text;
    // Decides what a stored index of -1 means: 2^31 without the flag, an infinite block with it.
    bool infUpdate;
    std::string board;
    double preview;
    // Not always the stored value: a block read as 2^31 lifts a stored 64 to 2147483648, while an
    // infinite block leaves the 64 as it is.
    double highestNum;
};

class Restore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, RebuildsTheBoardBeforeTapToPlay) {
    const RestoreCase& c = GetParam();
    std::string pre = "setting gameDataClassic text " + c.text + "\n";
    if (c.infUpdate) pre += "setting infUpdate int 1\n";
    // The settings go in with the constructor because the saved game is read as the board starts;
    // a later command would come too late.
    Board b(7, false, "", pre);
    b.run("settle");
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), c.board);
    EXPECT_EQ(d["state"], "TouchToPlay");
    EXPECT_EQ(d["preview"].get<double>(), c.preview);
    EXPECT_EQ(d["highestNum"].get<double>(), c.highestNum);
}

// In the row with blocks below the range, 16384 sets the lower limit to 2. The 2 under it goes,
// the 8 moves up to row 1 beside the 8 of column 1, and they merge into a 16 under the 16384. In
// the row with numbers out of range, only the blocks with an impossible column or row are dropped;
// the 32 and the waiting 8 survive.
INSTANTIATE_TEST_SUITE_P(
    SavedGame, Restore,
    ::testing::Values(
        RestoreCase{
            "current_form",
            R"({"hammerCount":1,"SpannerCount":0,"gameDuration":12.5,"score":40,"blockHolderPosY":3.1,"currentNumIndex":3,"nextIndex":2,"blocks":[{"col":0,"row":0,"index":5,"isCoin":false},{"col":1,"row":0,"index":0,"isCoin":true}],"highestNum":32,"canRevive":true,"reviveCount":0})",
            false, "[[32],[\"D\"],[],[],[]]", 8, 32},
        RestoreCase{
            "older_form_with_numbers",
            R"({"gameDuration":3,"score":8,"currentNum":4,"next":2,"blocks":[{"col":2,"row":0,"num":16,"isCoin":false}],"highestNum":16,"canRevive":true,"reviveCount":0})",
            false, "[[],[],[16],[],[]]", 4, 16},
        RestoreCase{
            "stored_minus_one_before_the_flag_is_2_31",
            R"({"score":8,"currentNumIndex":1,"nextIndex":1,"blocks":[{"col":0,"row":0,"index":-1,"isCoin":false}],"highestNum":64,"canRevive":true,"reviveCount":0})",
            false, "[[2147483648],[],[],[],[]]", 2, 2147483648.0},
        RestoreCase{
            "stored_minus_one_after_the_flag_is_infinite",
            R"({"score":8,"currentNumIndex":1,"nextIndex":1,"blocks":[{"col":0,"row":0,"index":-1,"isCoin":false}],"highestNum":64,"canRevive":true,"reviveCount":0})",
            true, "[[-1],[],[],[],[]]", 2, 64},
        RestoreCase{
            "blocks_below_the_range_go_and_neighbours_merge",
            R"({"score":9,"currentNumIndex":4,"nextIndex":4,"blocks":[{"col":0,"row":0,"index":14,"isCoin":false},{"col":0,"row":1,"index":1,"isCoin":false},{"col":0,"row":2,"index":3,"isCoin":false},{"col":1,"row":0,"index":5,"isCoin":false},{"col":1,"row":1,"index":3,"isCoin":false}],"highestNum":16384,"canRevive":true,"reviveCount":0})",
            false, "[[16384,16],[32],[],[],[]]", 16, 16384},
        RestoreCase{"damaged_text_starts_a_new_game", "{not json", false, "[[],[],[],[],[]]", 2, 0},
        RestoreCase{
            "too_deep_text_starts_a_new_game",
            R"({"score":40,"currentNumIndex":3,"nextIndex":2,"blocks":[{"col":0,"row":0,"index":5,"isCoin":false}],"highestNum":32,"unknown":)" +
                std::string(10000, '[') + std::string(10000, ']') + "}",
            false, "[[],[],[],[],[]]", 2, 0},
        RestoreCase{
            "numbers_out_of_range_are_damaged_members",
            R"({"hammerCount":1e100,"SpannerCount":-1e100,"score":40,"currentNumIndex":3,"nextIndex":2,"blocks":[{"col":1e100,"row":0,"index":3,"isCoin":false},{"col":0,"row":-1e300,"index":3,"isCoin":false},{"col":2.5,"row":0,"index":4,"isCoin":false},{"col":1,"row":0,"index":5,"isCoin":false}],"highestNum":32,"canRevive":true,"reviveCount":1e300})",
            false, "[[],[32],[],[],[]]", 8, 32}),
    [](const auto& info) { return std::string(info.param.name); });

// A saved game nested too deep once crashed every start; now it is one damaged text among the
// profile's values, and only the game in progress is lost.
TEST(Lifecycle, TooDeepSavedGameIsDamageAndNothingElseIsLost) {
    const std::string deep =
        R"({"score":40,"unknown":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Must exist before the board, since the damage is logged while the game starts.
    engine::LogCapture log;
    Board b(7, false, "",
            "setting gameDataClassic text " + deep + "\nsetting diamond int 55\n" +
                "setting highscoreClassic text 900\n");
    b.run("settle");
    auto d = b.dump();
    EXPECT_EQ(d["board"].dump(), "[[],[],[],[],[]]");
    EXPECT_EQ(d["score"], 0);
    EXPECT_TRUE(log.contains("saved game: the stored text is damaged (nested deeper"));
    // The values come back as JSON text, so the whole number is bare and the stored text keeps its
    // quotes.
    EXPECT_EQ(b.get("diamond"), "55");
    EXPECT_EQ(b.get("highscoreClassic"), "\"900\"");
}

// One damaged count does not cost the player the game: it reads as 0 and the 8 is still on the
// board.
TEST(Lifecycle, OutOfRangeCountsOfASavedGameReadAsZero) {
    Board b(
        7, false, "",
        R"(setting gameDataClassic text {"score":8,"currentNumIndex":1,"nextIndex":1,"blocks":[{"col":0,"row":0,"index":3,"isCoin":false}],"highestNum":8,"canRevive":false,"reviveCount":-1e100})"
        "\n");
    b.run("settle");
    auto d = b.dump();
    EXPECT_EQ(d["reviveCount"], 0);
    EXPECT_EQ(d["board"].dump(), "[[8],[],[],[],[]]");
}

TEST(Lifecycle, BackgroundWritesTheGameOnlyWithAScore) {
    Board b;
    b.run("background\nforeground");
    // Without a score the key is either never written, which reads as null, or left empty.
    EXPECT_TRUE(b.get("gameDataClassic") == "null" || b.get("gameDataClassic") == "\"\"");
    // The merge gives the game a score, so this time going to the background stores both the game
    // and the high score.
    b.run("wait 0.3\ncell 0 0 4\npreview 4\nshoot 0\nbackground");
    EXPECT_NE(b.get("gameDataClassic"), "\"\"");
    EXPECT_NE(b.get("highscoreClassic"), "null");
}

// The classic game has to be stored when its mode is left. The time board starts empty, and the
// merged 8 comes back with the classic mode.
TEST(Lifecycle, SwitchingModesKeepsEachModesGame) {
    Board b;
    b.run("cell 0 0 4\npreview 4\nshoot 0\nmode time");
    auto d = b.dump();
    EXPECT_EQ(d["mode"], "Time");
    EXPECT_EQ(d["board"].dump(), "[[],[],[],[],[]]");
    b.run("mode classic\nsettle");
    d = b.dump();
    EXPECT_EQ(d["mode"], "Classic");
    EXPECT_EQ(d["board"].dump(), "[[8],[],[],[],[]]");
}

TEST(Lifecycle, ComplimentWinsOverDoubleChanceAndTheScoreCountsUp) {
    Board b;
    // The two 1024s make a 2048 at row 0, which then meets the 2048 beside it, so a single move
    // reaches 4096 and asks for both popups.
    b.run("cell 0 0 1024\ncell 1 0 2048\npreview 1024\nshoot 0");
    auto d = b.dump();
    // Both were asked for by the move; the compliment was served and the double chance dropped.
    EXPECT_FALSE(d["requests"]["compliment"].get<bool>());
    EXPECT_FALSE(d["requests"]["doubleChance"].get<bool>());
    // The shown score runs behind the real one for a while, and must have caught up once the move
    // is over.
    EXPECT_EQ(d["displayScore"], d["score"]);
}

}  // namespace
