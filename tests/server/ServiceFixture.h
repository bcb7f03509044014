#pragma once
// A real redis-server in a temporary folder and the service on a free loopback port.
// Tests skip, saying why, when redis-server cannot start here.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "server/BoardStore.h"
#include "server/LeaderboardClient.h"
#include "server/LeaderboardServer.h"
#include "server/RedisClient.h"
#include "server/RedisProcess.h"

namespace server_testing {

inline std::filesystem::path makeTempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zorbly-leaderboard-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

/// Poll `done` every 20 ms for at most `limit`; true once it holds.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

/// A redis-server of the test's own; the test is skipped when it cannot start.
#define START_REDIS_OR_SKIP(process)                                                       \
    do {                                                                                   \
        std::string redisError_;                                                           \
        if (!(process).start(redisError_)) {                                               \
            GTEST_SKIP() << "redis-server could not start, test skipped: " << redisError_; \
        }                                                                                  \
    } while (0)

class ServiceFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = makeTempFolder();
        ASSERT_FALSE(folder_.empty());
        redisProcess_ = std::make_unique<leaderboard::RedisProcess>(
            leaderboard::RedisProcess::Options{folder_ / "redis", 0, {}});
        START_REDIS_OR_SKIP(*redisProcess_);
        leaderboard::RedisClient::Options options;
        options.retryDelay = std::chrono::milliseconds(50);
        redis_ =
            std::make_unique<leaderboard::RedisClient>("127.0.0.1", redisProcess_->port(), options);
        store_ = std::make_unique<leaderboard::BoardStore>(*redis_);
        server_ = startServer(unlimited());
        // One request from this thread first: the HTTP library sets up its shared statics on
        // first use, and doing that before the tests' threads exist keeps ThreadSanitizer from
        // taking their setup for a race.
        client().top("classic-score", 1);
    }

    void TearDown() override {
        servers_.clear();
        server_ = nullptr;
        store_.reset();
        redis_.reset();
        redisProcess_.reset();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

    static leaderboard::ServerOptions unlimited() {
        leaderboard::ServerOptions o;
        o.port = 0;
        o.threads = 4;
        o.ratePerMinute = 0;
        return o;
    }

    /// Another service over the same store (for options of its own); lives as long as the test.
    leaderboard::LeaderboardServer* startServer(leaderboard::ServerOptions options) {
        auto s = std::make_unique<leaderboard::LeaderboardServer>(*store_, options);
        std::string error;
        EXPECT_TRUE(s->bind(error)) << error;
        s->start();
        servers_.push_back(std::move(s));
        return servers_.back().get();
    }

    leaderboard::LeaderboardClient client(leaderboard::LeaderboardServer* s = nullptr) {
        return leaderboard::LeaderboardClient("127.0.0.1", (s ? s : server_)->port());
    }

    std::filesystem::path folder_;
    std::unique_ptr<leaderboard::RedisProcess> redisProcess_;
    std::unique_ptr<leaderboard::RedisClient> redis_;
    std::unique_ptr<leaderboard::BoardStore> store_;
    std::vector<std::unique_ptr<leaderboard::LeaderboardServer>> servers_;
    leaderboard::LeaderboardServer* server_ = nullptr;
};

}  // namespace server_testing
