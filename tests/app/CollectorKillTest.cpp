// The real game killed between events, and killed while the collector holds its answer: the
// collector still gets every event once, by id.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "support/LoopbackCollector.h"
#include "support/TempWorld.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackCollector;
using Mode = LoopbackCollector::Mode;

/// The game headless, reading its script from a pipe that the test writes to.
class Game {
  public:
    Game(const fs::path& data, const fs::path& config) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
        posix_spawn_file_actions_addclose(&fa, fds[1]);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args = {ZORBLY_BINARY, "--headless",  "--script", "-",
                                         "--data-dir",  data.string(), "--config", config.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, ZORBLY_BINARY, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(fds[0]);
        in_ = fds[1];
    }
    ~Game() {
        if (in_ >= 0) close(in_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }
    void send(const std::string& lines) {
        ssize_t n = write(in_, lines.data(), lines.size());
        (void)n;
    }
    void kill9() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    /// End the script and wait for a normal exit; answers the exit status.
    int finish() {
        close(in_);
        in_ = -1;
        int ws = 0;
        waitpid(pid_, &ws, 0);
        pid_ = -1;
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1;
};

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
        Game game(data, config);
        ASSERT_TRUE(game.running());
        game.send("wait 0.1\ntrack k1\ntrack k2\n");
        ASSERT_TRUE(waitUntil([&] { return queuedLines(data) >= 3; }));  // login, k1, k2
        game.kill9();
    }
    EXPECT_TRUE(collector.events().empty());

    // Run 2: the collector takes batches but holds its answers; killed while it holds.
    collector.plan({}, Mode::Hold);
    {
        Game game(data, config);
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
        Game game(data, config);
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
