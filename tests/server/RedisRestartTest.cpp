// Redis going away under a running service: 503 while it is away, service again when it is
// back, and no acknowledged score lost.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "ServiceFixture.h"

using namespace leaderboard;
using server_testing::eventually;
using server_testing::ServiceFixture;

class LeaderboardRedisRestart : public ServiceFixture {};

TEST_F(LeaderboardRedisRestart, AnswersUnavailableWhileRedisIsAwayAndRecovers) {
    auto c = client();
    ASSERT_TRUE(c.submit("classic-score", "before", 77).ok());

    redisProcess_->kill();
    httplib::Client http("127.0.0.1", server_->port());
    for (const char* path :
         {"/v1/boards/classic-score/top?n=3", "/v1/boards/classic-score/players/before"}) {
        auto r = http.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 503) << path;
        EXPECT_EQ(r->get_header_value("Retry-After"), "1");
        EXPECT_TRUE(nlohmann::json::parse(r->body).contains("error")) << r->body;
    }
    auto refused = c.submit("classic-score", "during", 5);
    EXPECT_EQ(refused.status, 503);
    EXPECT_FALSE(refused.error.empty());

    std::string error;
    ASSERT_TRUE(redisProcess_->start(error)) << error;
    ASSERT_TRUE(eventually([&] { return c.player("classic-score", "before").ok(); }));
    EXPECT_EQ(c.player("classic-score", "before").value->score, 77);
    // What was refused was not kept; new submissions are.
    EXPECT_EQ(c.player("classic-score", "during").status, 404);
    EXPECT_TRUE(c.submit("classic-score", "after", 88).ok());
    EXPECT_EQ(c.player("classic-score", "after").value->rank, 1);
}

TEST_F(LeaderboardRedisRestart, NoAcknowledgedScoreIsLostWhenRedisIsKilled) {
    // Writers submit rising scores while Redis is killed and restarted under them; every
    // score the service acknowledged must be there afterwards.
    std::mutex mutex;
    std::map<std::string, std::int64_t> acknowledged;
    std::atomic<bool> stop{false};
    std::atomic<int> acks{0};
    std::atomic<int> unavailable{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            auto c = client();
            for (std::int64_t i = 1; !stop && i < 100000; ++i) {
                // Appended, not "w" + to_string: GCC 12 at -O3 warns (-Wrestrict) on the latter.
                std::string player = std::string("w")
                                         .append(std::to_string(w))
                                         .append("-")
                                         .append(std::to_string(i % 50));
                auto r = c.submit("time-score", player, i);
                if (r.ok()) {
                    std::lock_guard lock(mutex);
                    acknowledged[player] = r.value->score;
                    ++acks;
                } else {
                    EXPECT_EQ(r.status, 503) << r.error;
                    ++unavailable;
                }
            }
        });
    }
    ASSERT_TRUE(eventually([&] { return acks > 200; }));
    redisProcess_->kill();
    ASSERT_TRUE(eventually([&] { return unavailable > 20; }));
    std::string error;
    ASSERT_TRUE(redisProcess_->start(error)) << error;
    const int acksAtRestart = acks;
    ASSERT_TRUE(eventually([&] { return acks > acksAtRestart + 200; }));
    stop = true;
    for (auto& t : writers) t.join();

    auto c = client();
    ASSERT_FALSE(acknowledged.empty());
    for (const auto& [player, score] : acknowledged) {
        auto r = c.player("time-score", player);
        ASSERT_TRUE(r.ok()) << player << " " << r.error;
        // At least: a submission cut off by the kill may have reached Redis unanswered.
        EXPECT_GE(r.value->score, score) << player;
    }
}

TEST_F(LeaderboardRedisRestart, ClientsThatLeaveBeforeTheirAnswerLeaveTheServiceWhole) {
    // Redis is held still, so every request below is waiting for its reply when its client
    // goes; the replies then come for connections that are gone.
    ASSERT_TRUE(client().submit("classic-score", "stays", 9).ok());
    ::kill(redisProcess_->pid(), SIGSTOP);
    const std::string request =
        "GET /v1/boards/classic-score/players/stays HTTP/1.1\r\nHost: x\r\n\r\n"
        "POST /v1/boards/classic-score/scores HTTP/1.1\r\nHost: x\r\nContent-Length: 28\r\n\r\n"
        "{\"player\":\"gone\",\"score\":5}";
    for (int i = 0; i < 100; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(server_->port()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));
        if (i % 2) shutdown(fd, SHUT_WR);
        close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(redisProcess_->pid(), SIGCONT);
    auto c = client();
    ASSERT_TRUE(eventually([&] { return c.player("classic-score", "stays").ok(); }));
    EXPECT_EQ(c.player("classic-score", "stays").value->score, 9);
}
