/*
 * Sends word lists to the text commands that read and change saved settings, and checks their
 * output, their errors and what is left in the store. A small wrapper turns each call into one
 * value that holds all three results. The steps of the table share one store and run in order, so
 * each reads what the earlier ones wrote. The second part checks the data dump, which hands over
 * the tracked events and empties their queue.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "analytics/TrackingManager.h"
#include "app/DataCommands.h"
#include "data/GameData.h"
#include "platform/SettingsStore.h"
#include "support/TempWorld.h"

namespace {

// An unknown command is not recognised, while a known one with bad arguments is recognised and
// sets error.
struct Result {
    bool recognised;
    std::string out;
    std::string error;
};

Result run(const std::vector<std::string>& words) {
    std::ostringstream out;
    // Starts with text in it, so a successful command must clear the error itself to pass.
    std::string error = "stale";
    bool recognised = app::runDataCommand(words, out, error);
    return {recognised, out.str(), error};
}

}  // namespace

TEST(DataCommands, SetGetUnset) {
    testing_support::TempWorld world;
    struct Step {
        std::vector<std::string> words;
        std::string out;
        bool failed;
    };
    // The words after "text" are joined by spaces. The refused numbers are one with trailing
    // letters and one beyond the range of int.
    const std::vector<Step> steps = {
        {{"get", "diamond"}, "{\"key\":\"diamond\",\"value\":null}\n", false},
        {{"setting", "diamond", "int", "250"}, "", false},
        {{"get", "diamond"}, "{\"key\":\"diamond\",\"value\":250}\n", false},
        {{"setting", "diamond", "int", "-3"}, "", false},
        {{"get", "diamond"}, "{\"key\":\"diamond\",\"value\":-3}\n", false},
        {{"setting", "currentSkin", "text", "Cat", "Lover"}, "", false},
        {{"get", "currentSkin"}, "{\"key\":\"currentSkin\",\"value\":\"Cat Lover\"}\n", false},
        {{"setting", "highscoreClassic", "text", "1500"}, "", false},
        {{"get", "highscoreClassic"}, "{\"key\":\"highscoreClassic\",\"value\":\"1500\"}\n", false},
        {{"unset", "diamond"}, "", false},
        {{"get", "diamond"}, "{\"key\":\"diamond\",\"value\":null}\n", false},
        {{"unset", "diamond"}, "", false},
        {{"setting", "k", "int", "12x"}, "", true},
        {{"setting", "k", "int", "99999999999"}, "", true},
        {{"setting", "k", "int", "1", "2"}, "", true},
        {{"setting", "k", "float", "1"}, "", true},
        {{"setting", "k", "int"}, "", true},
        {{"get"}, "", true},
        {{"unset", "a", "b"}, "", true},
    };
    for (const auto& s : steps) {
        std::string line;
        for (const auto& w : s.words) line += w + " ";
        auto r = run(s.words);
        EXPECT_TRUE(r.recognised) << line;
        EXPECT_EQ(r.out, s.out) << line;
        EXPECT_EQ(!r.error.empty(), s.failed) << line << ": " << r.error;
    }
    EXPECT_FALSE(platform::settings().hasKey("k")) << "a refused command writes nothing";
    // The store still holds "Cat Lover", which GameData reads as Default, and the score saved as
    // text reads as a number.
    EXPECT_EQ(GameData::GetCurrentSkin(), "Default");
    EXPECT_EQ(GameData::GetHighScore(), 1500);
    EXPECT_FALSE(run({"dump"}).recognised);
    EXPECT_FALSE(run({}).recognised);
}

TEST(DataCommands, DumpShowsWalletAndDrainsEvents) {
    testing_support::TempWorld world;
    // Going from 0 to 600 passes 500, which puts the milestone event ahead of level_up.
    GameData::IncreaseDiamond(600);
    TrackingManager::TrackEvent("level_up", {{"level", 3}});
    nlohmann::json dump;
    app::addDataDump(dump);
    EXPECT_EQ(dump["diamonds"], 600);
    EXPECT_EQ(dump["events"], nlohmann::json::parse(R"([
        {"name": "us_diamond_500", "params": {}},
        {"name": "level_up", "params": {"level": 3}}])"));
    // A fresh object, so the empty array must come from the second dump and not from the first.
    nlohmann::json next;
    app::addDataDump(next);
    EXPECT_EQ(next["events"], nlohmann::json::array());
}
