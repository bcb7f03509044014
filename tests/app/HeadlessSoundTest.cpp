// Headless worlds hear nothing: the driver and the simulator record the sounds the game plays
// and never make a clip, so no test, script or simulation pays for the synthesiser.
#include <gtest/gtest.h>

#include "app/sim/Simulator.h"
#include "engine/audio/SoundBank.h"
#include "gameplay/BoardFixture.h"
#include "support/TempWorld.h"

namespace {

std::vector<std::string> madeClips() {
    std::vector<std::string> made;
    for (const engine::Sound* s : engine::SoundBank::shared().sounds())
        if (s->clip()) made.push_back(s->name());
    return made;
}

TEST(HeadlessSound, DriverAndSimulatorRecordSoundsAndMakeNoClip) {
    {
        Board board;  // a headless game through the driver, at the board
        board.run("shoot 2");
        EXPECT_EQ(board.dump()["sounds"], nlohmann::json::array({"Shoot", "Put"}));
    }
    EXPECT_EQ(engine::SoundBank::shared().names().size(), 44u);

    const std::filesystem::path folder = testing_support::makeTempFolder();
    app::sim::SimOptions o;
    o.games = 2;
    o.dataDir = folder.string();
    const app::sim::SimRun run = app::sim::runSim(o);
    ASSERT_EQ(run.games.size(), 2u);
    EXPECT_GT(run.games[0].shots, 0);
    EXPECT_EQ(madeClips(), std::vector<std::string>{});
    std::filesystem::remove_all(folder);
}

}  // namespace
