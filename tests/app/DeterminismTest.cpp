// The same script gives the same dumps on every run, with answers of outside services in it:
// remote values and a leaderboard from a loopback server, and an ad break from the ad network.
// The runs go side by side, so the machine is loaded while they run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

pid_t spawnGame(const fs::path& dir, const std::string& config) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, (dir / "out.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "err.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {ZORBLY_BINARY, "--headless",
                                     "--script",    (dir / "script.txt").string(),
                                     "--data-dir",  (dir / "data").string(),
                                     "--seed",      "5",
                                     "--clock",     "2026-12-24T10:00:00Z",
                                     "--config",    config};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, ZORBLY_BINARY, &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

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
    std::vector<fs::path> dirs;
    std::vector<pid_t> pids;
    // Busy threads beside the runs, as a loaded machine has.
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (int i = 0; i < 4; ++i)
        load.emplace_back([&busy] {
            volatile unsigned long x = 0;
            while (busy.load(std::memory_order_relaxed)) x = x + 1;
        });
    // One profile past the tutorial, copied for every run.
    const fs::path profile = root / "profile";
    fs::create_directories(profile / "data");
    std::ofstream(profile / "script.txt") << "setting finishTutorial int 1\nquit\n";
    int ws = 0;
    const pid_t setup = spawnGame(profile, config.string());
    ASSERT_GT(setup, 0);
    waitpid(setup, &ws, 0);
    ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << readFile(profile / "err.txt");
    for (int i = 0; i < kRuns; ++i) {
        dirs.push_back(root / ("run-" + std::to_string(i)));
        fs::create_directories(dirs.back());
        fs::copy(profile / "data", dirs.back() / "data", fs::copy_options::recursive);
        std::ofstream(dirs.back() / "script.txt") << kScript;
    }
    for (int i = 0; i < kRuns; ++i) pids.push_back(spawnGame(dirs[i], config.string()));
    std::vector<int> status(kRuns, -1);
    for (int i = 0; i < kRuns; ++i) {
        if (pids[i] > 0 && waitpid(pids[i], &ws, 0) == pids[i] && WIFEXITED(ws))
            status[i] = WEXITSTATUS(ws);
    }
    busy = false;
    for (auto& t : load) t.join();

    const std::string first = readFile(dirs[0] / "out.txt");
    ASSERT_EQ(status[0], 0) << readFile(dirs[0] / "err.txt");
    // The answers are in the dumps: the remote price, the server's rows, the watched ad.
    EXPECT_NE(first.find("1234"), std::string::npos) << first;
    EXPECT_NE(first.find("ann"), std::string::npos) << first;
    EXPECT_NE(first.find("\"lastReason\":\"adBreak\""), std::string::npos) << first;
    for (int i = 1; i < kRuns; ++i) {
        EXPECT_EQ(status[i], 0) << readFile(dirs[i] / "err.txt");
        EXPECT_EQ(readFile(dirs[i] / "out.txt"), first) << "run " << i;
    }
    server.stop();
    fs::remove_all(root);
}

}  // namespace
