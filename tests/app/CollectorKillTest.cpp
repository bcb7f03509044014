// The real game killed between events, and killed while the collector holds its answer: the
// collector still gets every event once, by id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "support/GameProcess.h"
#include "support/LoopbackCollector.h"
#include "support/TempWorld.h"

namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackCollector;
using Mode = LoopbackCollector::Mode;

using testing_support::PipedGame;

/// Lines waiting in the collector queue of `data`.
size_t queuedLines(const fs::path& data) {
    size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(data / "collector-queue", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().extension() != ".jsonl") continue;
        std::ifstream in(it->path());
        for (std::string l; std::getline(in, l);) ++n;
    }
    return n;
}

bool waitUntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(CollectorKill, EveryEventOnceAcrossKills) {
    const fs::path dir = testing_support::makeTempFolder();
    const fs::path data = dir / "data", config = dir / "config.json";
    LoopbackCollector collector;
    std::ofstream(config) << nlohmann::json{{"analytics",
                                             {{"collector", collector.url()},
                                              {"batchSize", 2},
                                              {"batchSeconds", 0.05},
                                              {"retrySeconds", 0.02},
                                              {"retryMaxSeconds", 0.1}}}}
                                 .dump();

    // Run 1: the collector is down; two events wait on disk when the game is killed.
    collector.plan({}, Mode::Fail);
    {
        PipedGame game(data, {"--config", config.string()});
        ASSERT_TRUE(game.running());
        game.send("wait 0.1\ntrack k1\ntrack k2\n");
        ASSERT_TRUE(waitUntil([&] { return queuedLines(data) >= 3; }));  // login, k1, k2
        game.kill9();
    }
    EXPECT_TRUE(collector.events().empty());

    // Run 2: the collector takes batches but holds its answers; killed while it holds.
    collector.plan({}, Mode::Hold);
    {
        PipedGame game(data, {"--config", config.string()});
        game.send("wait 0.1\ntrack k3\n");
        ASSERT_TRUE(waitUntil([&] {
            std::ifstream log(data / "events.jsonl");
            std::string text((std::istreambuf_iterator<char>(log)), {});
            return text.find("\"k3\"") != std::string::npos && collector.events().size() >= 2;
        }));
        game.kill9();
    }

    // Run 3: the collector answers; what was held comes again and is told apart by its ids.
    collector.plan({}, Mode::Accept);
    {
        PipedGame game(data, {"--config", config.string()});
        game.send("wait 0.1\ntrack k4\nwait 0.5\n");
        ASSERT_TRUE(waitUntil([&] {
            std::multiset<std::string> names;
            for (const auto& e : collector.events()) names.insert(e.value("name", ""));
            return names.count("k4") == 1 && names.count("login") == 3;
        }));
        EXPECT_EQ(game.finish(), 0);
    }
    std::multiset<std::string> names;
    for (const auto& e : collector.events()) names.insert(e.value("name", ""));
    EXPECT_EQ(names,
              (std::multiset<std::string>{"login", "login", "login", "k1", "k2", "k3", "k4"}));
    EXPECT_GT(collector.repeats(), 0) << "the held batch was sent again";
    EXPECT_EQ(queuedLines(data), 0u);
    fs::remove_all(dir);
}

}  // namespace
