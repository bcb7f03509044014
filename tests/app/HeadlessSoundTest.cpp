// Headless worlds hear nothing: the driver and the simulator record the sounds the game plays
// and never make a clip, so no test, script or simulation pays for the synthesiser.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Driver.h"
#include "app/Game.h"
#include "app/sim/Simulator.h"
#include "engine/App.h"
#include "engine/audio/SoundBank.h"
#include "support/TempWorld.h"

namespace {

std::vector<std::string> madeClips() {
    std::vector<std::string> made;
    for (const engine::Sound* s : engine::SoundBank::shared().sounds())
        if (s->clip()) made.push_back(s->name());
    return made;
}

TEST(HeadlessSound, DriverAndSimulatorRecordSoundsAndMakeNoClip) {
    const std::filesystem::path folder = testing_support::makeTempFolder();
    {
        app::GameOptions go;
        go.dataDir = (folder / "driver").string();
        auto game = app::makeHeadlessGame(go, 3);
        std::ostringstream out, err;
        app::Driver driver(*game, out, err);
        app::registerGameCommands(driver);
        std::istringstream script("wait 0.3\ntaptoplay\nshoot 2\ndump\n");
        ASSERT_EQ(driver.run(script), 0) << err.str();
        EXPECT_NE(out.str().find(R"("sounds":["Shoot","Put"])"), std::string::npos) << out.str();
    }
    EXPECT_EQ(engine::SoundBank::shared().names().size(), 42u);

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
