// The protocol client against the service: in-process, and against the zorbly-leaderboard
// program started as `make server` starts it (its own redis-server in a data folder).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "ServiceFixture.h"

using namespace leaderboard;
using server_testing::eventually;
using server_testing::ServiceFixture;

class LeaderboardClientEndToEnd : public ServiceFixture {};

// Each step takes away more of the service, so the order matters: a working server, then one whose
// Redis is killed, then no server at all. The client has to report these as different statuses,
// 200, 503 and 0, with a non-empty error for the failures.
TEST_F(LeaderboardClientEndToEnd, ReportsEveryKindOfAnswer) {
    auto c = client();
    auto ok = c.submit("time-number", "dev-1", 4096);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.value->rank, 1);

    // 4096 is 2^12 and is accepted; 4095 is not a power of two, so it is refused outright rather
    // than ignored as lower than the standing best. The text check shows that the server's reason
    // reaches the caller.
    auto refused = c.submit("time-number", "dev-1", 4095);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.status, 422);
    EXPECT_NE(refused.error.find("power of two"), std::string::npos) << refused.error;

    auto missing = c.player("time-number", "dev-2");
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.error.empty());

    redisProcess_->kill();
    auto away = c.top("time-number", 10);
    EXPECT_EQ(away.status, 503);
    EXPECT_FALSE(away.error.empty());

    // The port has to be read before the servers go, since the last client must aim at an address
    // where one was just listening.
    const int port = server_->port();
    servers_.clear();
    server_ = nullptr;
    LeaderboardClient nobody("127.0.0.1", port, std::chrono::milliseconds(500));
    auto gone = nobody.top("time-number", 10);
    // Status 0 means that no HTTP answer came back, unlike the 503 above, which the running
    // service sent itself.
    EXPECT_EQ(gone.status, 0);
    EXPECT_FALSE(gone.error.empty());
}

namespace {

/// The program as a child process, its standard error in a file.
struct Program {
    // -1 means there is no child to signal or reap. A failed fork also leaves -1 here, so one test
    // in the destructor covers both.
    pid_t pid = -1;
    std::filesystem::path log;

    // Returns as soon as the child is forked, without waiting for it to serve, so callers poll
    // with `eventually` before relying on it.
    Program(const std::vector<std::string>& args, std::filesystem::path logFile)
        : log(std::move(logFile)) {
        std::vector<std::string> all{ZORBLY_LEADERBOARD_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers refer to the strings in `all`, which must stay unchanged until execv. The
        // closing null is how execv finds the end of the list.
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid = fork();
        if (pid == 0) {
            if (out >= 0) {
                // Both streams share one open file and so one write offset; neither overwrites the
                // other's text.
                dup2(out, STDERR_FILENO);
                dup2(out, STDOUT_FILENO);
            }
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and buffered output that
            // the child copied from the test process.
            _exit(127);
        }
        if (out >= 0) close(out);
    }
    ~Program() {
        // Covers a test that returns early from a failed ASSERT. The check also keeps -1 away from
        // kill, where it would mean every process the caller may signal.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    /// Send `signal` and wait; the exit status, or -1.
    int stop(int signal) {
        ::kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        // Once reaped, the number may be given to another process, so the destructor must not
        // signal it.
        pid = -1;
        // A child ended by the signal itself gives -1, so a 0 proves that the program caught the
        // signal and exited normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Reads the file afresh on each call, so while the child runs it returns what has been written
    // so far.
    std::string output() const {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace

TEST(LeaderboardProgram, ServesWithItsOwnRedisAndStopsItOnSigterm) {
    if (RedisProcess::findServer().empty()) GTEST_SKIP() << "redis-server is not installed";
    auto folder = server_testing::makeTempFolder();
    const int port = RedisProcess::freePort();
    std::string redisAddress;
    {
        Program program({"--redis-dir", (folder / "data").string(), "--port", std::to_string(port)},
                        folder / "log.txt");
        LeaderboardClient c("127.0.0.1", port, std::chrono::milliseconds(500));
        // A 200 needs an answer from Redis as well as an open port, so this waits for both to be
        // up.
        ASSERT_TRUE(eventually([&] { return c.top("classic-score", 1).status == 200; }))
            << program.output();
        // Two players submit; each reads its own rank, the first one's moved by the second.
        auto r = c.submit("classic-score", "dev-a", 2500);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.value->rank, 1);
        auto rb = c.submit("classic-score", "dev-b", 3000);
        ASSERT_TRUE(rb.ok()) << rb.error;
        EXPECT_EQ(rb.value->rank, 1);
        auto top = c.top("classic-score", 10);
        ASSERT_TRUE(top.ok());
        ASSERT_EQ(top.value->entries.size(), 2u);
        EXPECT_EQ(top.value->entries[0].player, "dev-b");
        for (auto [player, rank] : {std::pair{"dev-a", 2}, std::pair{"dev-b", 1}}) {
            auto mine = c.player("classic-score", player);
            ASSERT_TRUE(mine.ok()) << player << ": " << mine.error;
            EXPECT_EQ(mine.value->rank, rank) << player;
        }

        std::smatch m;
        // The match results point into this string, so it must be a named variable that outlives
        // them.
        std::string out = program.output();
        ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(started on (127\.0\.0\.1:\d+))")))
            << out;
        // Copied out of the block because the address is needed after the program has stopped.
        redisAddress = m[1];
        EXPECT_EQ(program.stop(SIGTERM), 0) << program.output();
    }
    // Its redis-server went with it.
    std::string host, why;
    int redisPort = 0;
    ASSERT_TRUE(parseHostPort(redisAddress, host, redisPort));
    EXPECT_EQ(RedisConnection::open(host, redisPort, std::chrono::milliseconds(200), why), nullptr);

    // Started again on the same folder it finds the boards as they were.
    {
        Program program({"--redis-dir", (folder / "data").string(), "--port", std::to_string(port)},
                        folder / "log2.txt");
        LeaderboardClient c("127.0.0.1", port, std::chrono::milliseconds(500));
        // Waits for the stored player rather than for any answer, so lost data shows up here as a
        // timeout with the program's log.
        ASSERT_TRUE(eventually([&] { return c.player("classic-score", "dev-a").ok(); }))
            << program.output();
        EXPECT_EQ(c.player("classic-score", "dev-a").value->score, 2500);
        EXPECT_EQ(program.stop(SIGINT), 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST(LeaderboardProgram, HelpListsTheOptionsAndLimits) {
    auto folder = server_testing::makeTempFolder();
    Program program({"--help"}, folder / "help.txt");
    int status = 0;
    // The program exits by itself after printing, so no signal is sent; waiting first ensures that
    // the whole text is in the file.
    waitpid(program.pid, &status, 0);
    program.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string help = program.output();
    // The two numbers are the highest exponent and the highest score, 2^63 - 1.
    for (const char* text : {"--redis", "--redis-dir", "--port", "--bind", "--rate", "--burst",
                             "classic-exponent", "1023", "9223372036854775807"}) {
        EXPECT_NE(help.find(text), std::string::npos) << text;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST(LeaderboardProgram, SeveralProcessesShareOnePortOverOneRedis) {
    auto folder = server_testing::makeTempFolder();
    RedisProcess redis(RedisProcess::Options{folder / "redis", 0, {}});
    START_REDIS_OR_SKIP(redis);
    const int port = RedisProcess::freePort();
    const std::vector<std::string> args{
        "--redis", redis.address(), "--port", std::to_string(port), "--workers", "2"};
    auto first = std::make_unique<Program>(args, folder / "first.txt");
    LeaderboardClient c("127.0.0.1", port, std::chrono::milliseconds(500));
    ASSERT_TRUE(eventually([&] { return c.top("classic-score", 1).status == 200; }))
        << first->output();
    Program second(args, folder / "second.txt");
    ASSERT_TRUE(eventually([&] { return second.output().find("listening") != std::string::npos; }))
        << second.output();

    ASSERT_TRUE(c.submit("time-score", "shared", 41).ok());
    // The first one stops (an upgrade, one process at a time): the port goes on answering, from
    // the second, which sees what the first stored.
    EXPECT_EQ(first->stop(SIGTERM), 0);
    first.reset();
    LeaderboardClient after("127.0.0.1", port, std::chrono::milliseconds(500));
    for (int i = 0; i < 20; ++i) {
        auto r = after.player("time-score", "shared");
        ASSERT_TRUE(r.ok()) << r.status << " " << r.error << second.output();
        EXPECT_EQ(r.value->score, 41);
    }
    EXPECT_EQ(second.stop(SIGTERM), 0);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
