// The replay a game keeps: bounded in size, each action hashed with the board it settled to.
#include <gtest/gtest.h>

#include <filesystem>

#include "gameplay/PlayModel.h"
#include "gameplay/ReplayRecorder.h"
#include "support/GameProcess.h"
#include "support/TempWorld.h"

namespace {

using gameplay::PlayModel;
using gameplay::ReplayRecorder;
using gameplay::ReplaySettings;

TEST(ReplayRecorder, AnActionIsHashedWithTheBoardItSettledTo) {
    testing_support::TempWorld world;
    ReplaySettings::of().folder = world.folder() / "replays";
    PlayModel play;
    ReplayRecorder r;
    r.begin(play, {{"mode", "classic"}}, 0);
    r.action(play, "shot", {{"col", 1}}, 0.5);
    const std::string before = gameplay::boardHash(play);
    play.board.at(1, 0).id = 7;  // what the shot made of the board
    play.board.at(1, 0).num = 2;
    play.score = 2;
    r.flush(play);
    const std::string text =
        testing_support::readWholeFile(world.folder() / "replays" / "replay-000000.jsonl");
    EXPECT_NE(text.find("\"h\":\"" + gameplay::boardHash(play) + "\""), std::string::npos) << text;
    EXPECT_NE(gameplay::boardHash(play), before);
}

TEST(ReplayRecorder, ARunawayGameStopsAtItsBoundWithACutLine) {
    testing_support::TempWorld world;
    ReplaySettings& s = ReplaySettings::of();
    s.folder = world.folder() / "replays";
    s.maxBytes = 4096;
    PlayModel play;
    ReplayRecorder r;
    r.begin(play, {{"mode", "classic"}}, 0);
    for (int i = 0; i < 500; ++i) r.action(play, "shot", {{"col", i % 5}}, i * 0.25);
    r.flush(play);
    const auto file = world.folder() / "replays" / "replay-000000.jsonl";
    EXPECT_LE(std::filesystem::file_size(file), s.maxBytes);
    const std::string text = testing_support::readWholeFile(file);
    EXPECT_TRUE(text.ends_with("{\"a\":\"cut\"}\n")) << text.substr(text.size() - 200);
    // Written whole: no file beside it is left over.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.folder),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
