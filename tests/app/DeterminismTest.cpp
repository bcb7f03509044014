// The same script gives the same dumps on every run, with answers of outside services in it:
// remote values and a leaderboard from a loopback server, and an ad break from the ad network.
// The runs go side by side, so the machine is loaded while they run.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/GameProcess.h"
#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

namespace {

namespace fs = std::filesystem;

// Answers that never change with what was posted, so every run reads the same board.
void serveServices(httplib::Server& s) {
    s.Get("/config", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"SkinPrice":{"Dark":1234},"PriceChallengeMode":250})",
                        "application/json");
    });
    s.Post(R"(/v1/boards/([a-z-]+)/scores)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"rank":4,"best":100})", "application/json");
    });
    s.Get(R"(/v1/boards/([a-z-]+)/players/([A-Za-z0-9._-]+))",
          [](const httplib::Request&, httplib::Response& res) {
              res.set_content(R"({"rank":4,"best":100})", "application/json");
          });
    s.Get(R"(/v1/boards/([a-z-]+)/top)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"entries":[{"rank":1,"player":"ann","score":9000},)"
                        R"({"rank":2,"player":"bob","score":700}]})",
                        "application/json");
    });
}

const char* kScript = R"(ads fill interstitial 1
ads latency 0.4
wait 1
dump
tap DailyReward/OnCloseClicked
wait 1
tap Home/OnLeaderboardClicked
wait 1
dump
tap Leaderboard/OnCloseClicked
wait 1
tap Home/OnPlayClicked
wait 1
taptoplay
shoot 2
wait 12
popup AdBreak
wait 2
ad
ad watch
wait 1
dump
quit
)";

TEST(Determinism, OneScriptGivesTheSameDumpsOnEveryRun) {
    testing_support::LoopbackServer server;
    serveServices(server.server());
    server.start();
    const fs::path root = testing_support::makeTempFolder();
    const fs::path config = root / "config.json";
    std::ofstream(config) << nlohmann::json{{"remoteConfig",
                                             {{"address", server.url("/config")},
                                              {"timeoutSeconds", 5}}},
                                            {"leaderboard", {{"server", server.url("")}}},
                                            {"network", {{"latencySeconds", 0.25}}},
                                            {"policy", {{"supportMail", "support@example.com"}}}}
                                 .dump();
    constexpr int kRuns = 20;
    const std::vector<std::string> args = {"--seed", "5", "--config", config.string()};
    // One profile past the tutorial, copied for every run.
    const fs::path profile = root / "profile";
    auto setup =
        testing_support::GameProcess::run(profile, "setting finishTutorial int 1\nquit\n", args);
    ASSERT_EQ(setup.status, 0) << setup.err;
    std::vector<fs::path> dirs;
    for (int i = 0; i < kRuns; ++i) {
        dirs.push_back(root / ("run-" + std::to_string(i)));
        fs::create_directories(dirs.back());
        fs::copy(profile / "data", dirs.back() / "data", fs::copy_options::recursive);
    }
    // Busy threads beside the runs, as a loaded machine has.
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (int i = 0; i < 4; ++i)
        load.emplace_back([&busy] {
            volatile unsigned long x = 0;
            while (busy.load(std::memory_order_relaxed)) x = x + 1;
        });
    std::vector<std::unique_ptr<testing_support::GameProcess>> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(std::make_unique<testing_support::GameProcess>(dirs[i], kScript, args));
    std::vector<testing_support::GameProcess::Result> results;
    for (auto& r : runs) results.push_back(r->wait());
    busy = false;
    for (auto& t : load) t.join();

    const std::string& first = results[0].out;
    ASSERT_EQ(results[0].status, 0) << results[0].err;
    // The answers are in the dumps: the remote price, the server's rows, the watched ad.
    EXPECT_NE(first.find("1234"), std::string::npos) << first;
    EXPECT_NE(first.find("ann"), std::string::npos) << first;
    EXPECT_NE(first.find("\"lastReason\":\"adBreak\""), std::string::npos) << first;
    for (int i = 1; i < kRuns; ++i) {
        EXPECT_EQ(results[i].status, 0) << results[i].err;
        EXPECT_EQ(results[i].out, first) << "run " << i;
    }
    server.stop();
    fs::remove_all(root);
}

}  // namespace
