// Renders the leaderboard view and the records in a few skins to PNG, against the real
// leaderboard service, for looking at them with our own eyes. Not a check: run it with
//   zorbly_live_tests --gtest_also_run_disabled_tests --gtest_filter='LeaderboardPreview.*'
// Pictures go to $ZORBLY_SCREEN_PREVIEW_DIR, else /tmp/zorbly-screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/World.h"
#include "engine/render/SdlRenderer.h"
#include "framework/GameConfig.h"
#include "gameplay/BoardFixture.h"
#include "server/ServiceFixture.h"

namespace {

std::string outDir() {
    const char* env = std::getenv("ZORBLY_SCREEN_PREVIEW_DIR");
    return env && *env ? env : "/tmp/zorbly-screens";
}

class LeaderboardPreview : public server_testing::ServiceFixture {
  protected:
    std::string configFor(int port) {
        std::ifstream in(GameConfig::defaultFile());
        auto config = nlohmann::json::parse(in);
        config["leaderboard"]["server"] = "http://127.0.0.1:" + std::to_string(port);
        const auto file = folder_ / ("zorbly-" + std::to_string(port) + ".json");
        std::ofstream(file) << config.dump(2);
        return file.string();
    }
    static void shoot(Board& g, const std::string& what, const std::string& skin) {
        std::filesystem::create_directories(outDir());
        g.run("wait 0.8\nscreenshot " + outDir() + "/lb-" + what + "-" + skin + ".png");
    }
};

const char* const kSkins[] = {"Default", "Dark", "Pastel"};
const std::string kBests =
    "setting highscoreClassic text 32256\nsetting highNumberClassic text 4096\n"
    "setting highscoreTime text 1200\nsetting highNumberTime text 256\n";
const std::string kPlayOn = "tap Game/StartClicked\nwait 0.5\ntaptoplay\n";
const std::string kOpenBoard =
    "tap GameBar/OnPauseClicked\nwait 0.5\ntap Pause/OnLeaderBoardButtonClicked\n";
const std::string kOpenRecords =
    "tap GameBar/OnPauseClicked\nwait 0.5\ntap Pause/OnRecordClicked\n";

TEST_F(LeaderboardPreview, DISABLED_ViewAndRecords) {
    auto* service = startServer({});
    for (int i = 1; i <= 14; ++i)
        ASSERT_TRUE(client(service)
                        .submit("classic-score", "rival-" + std::to_string(i), 9731 * i * i)
                        .ok());
    const std::string config = configFor(service->port());
    for (const char* skin : kSkins) {
        const std::string s = std::string("skin ") + skin + "\n";
        {
            // Below the top: pinned under it.
            Board g(7, false, "", kBests, true, config);
            g.run(s + kPlayOn + kOpenBoard);
            shoot(g, "pinned", skin);
            g.run("tap Leaderboard/OnTimeClicked");
            shoot(g, "time-in-top", skin);
            g.run("tap Leaderboard/OnCloseClicked\nwait 0.5\ntap Pause/OnRecordClicked");
            shoot(g, "records", skin);
        }
        {
            // In the top, among the medals.
            Board g(7, false, "",
                    "setting highscoreClassic text 1500000\nsetting highNumberClassic text 4096\n",
                    true, config);
            g.run(s + kPlayOn + kOpenBoard);
            shoot(g, "in-top", skin);
            // At the reference size too, to look at the medals closely.
            g.inWorld([&] {
                engine::DrawList list;
                engine::World::require().buildDrawList(list);
                EXPECT_TRUE(engine::writeFramePng(list, 1080, 1920,
                                                  outDir() + "/lb-in-top-1080-" + skin + ".png"));
            });
        }
        {
            // No scores at all, on the player's own boards.
            Board g(7, false, "", "", true, "");
            g.run(s + "taptoplay\n" + kOpenBoard);
            shoot(g, "empty", skin);
        }
        {
            // Nothing answers where the service should be.
            Board g(7, false, "", kBests, true, configFor(leaderboard::RedisProcess::freePort()));
            g.run(s + kPlayOn + kOpenBoard);
            shoot(g, "offline", skin);
            g.run("tap Leaderboard/OnCloseClicked\nwait 0.5\ntap Pause/OnRecordClicked");
            shoot(g, "records-offline", skin);
        }
    }
}

}  // namespace
