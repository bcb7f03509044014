// Clients that trickle their requests a byte at a time, from many loopback addresses, hold no
// worker: a normal read is answered at once while hundreds of them are open, each of them is
// closed once its request deadline passes, and one address gets only so many connections.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ServiceFixture.h"

using namespace leaderboard;
using server_testing::ServiceFixture;

namespace {

using Clock = std::chrono::steady_clock;

/// A TCP connection from `from` (a loopback address) to the service; -1 when it fails.
int connectFrom(const char* from, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

/// What the server sent before closing, waiting at most `limit`; "" when it is still open.
std::string answerBeforeClose(int fd, std::chrono::milliseconds limit) {
    std::string got;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (poll(&p, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0) continue;
        char buf[512];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return got.empty() ? "closed" : got;
        got.append(buf, static_cast<size_t>(n));
    }
    return {};
}

}  // namespace

class LeaderboardSlowClients : public ServiceFixture {};

TEST_F(LeaderboardSlowClients, TrickledRequestsHoldNoWorkerAndAreCutAtTheirDeadline) {
    ServerOptions options = unlimited();
    options.threads = 4;
    options.requestSeconds = 2;
    options.maxConnectionsPerAddress = 50;
    LeaderboardServer* server = startServer(options);
    const int port = server->port();

    // 500 connections, 50 from each of 127.0.0.2 .. 127.0.0.11, each sending the head of a
    // request one byte at a time: far more than there are workers.
    std::vector<int> slow;
    const auto started = Clock::now();
    for (int a = 2; a <= 11; ++a) {
        const std::string from = "127.0.0." + std::to_string(a);
        for (int i = 0; i < 50; ++i) {
            const int fd = connectFrom(from.c_str(), port);
            ASSERT_GE(fd, 0) << "cannot connect from " << from;
            slow.push_back(fd);
        }
    }
    const std::string head = "GET /v1/boards/classic-score/top HTTP/1.1\r\nHost: x\r\nX-Pad: ";
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        for (size_t at = 0; trickling; ++at) {
            for (int fd : slow) {
                const char c = head[std::min(at, head.size() - 1)];
                send(fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const auto opened = Clock::now();
    std::printf("500 connections opened in %.0f ms\n",
                std::chrono::duration<double, std::milli>(opened - started).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // One more from an address at its cap is refused at once.
    const int over = connectFrom("127.0.0.2", port);
    ASSERT_GE(over, 0);
    EXPECT_EQ(answerBeforeClose(over, std::chrono::seconds(1)).rfind("HTTP/1.1 503", 0), 0u);
    close(over);

    // Normal reads, from 127.0.0.1, while all of them are open.
    double slowest = 0;
    for (int i = 0; i < 10; ++i) {
        httplib::Client http("127.0.0.1", port);
        http.set_connection_timeout(5);
        http.set_read_timeout(5);
        const auto start = Clock::now();
        auto r = http.Get("/v1/boards/classic-score/top?n=10");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200);
        slowest = std::max(slowest, ms);
    }
    const double openFor = std::chrono::duration<double>(Clock::now() - opened).count();
    std::printf("slowest of 10 normal reads beside 500 trickling connections: %.1f ms\n", slowest);
    EXPECT_LT(slowest, 2000.0);
    ASSERT_LT(openFor, 1.5) << "the reads must come while the slow connections are still open";

    // Each trickling connection is answered 408 and closed once its two seconds are up,
    // though it never stopped sending.
    int cut = 0;
    for (int fd : slow)
        cut += answerBeforeClose(fd, std::chrono::seconds(4)).rfind("HTTP/1.1 408", 0) == 0;
    const double closedAfter = std::chrono::duration<double>(Clock::now() - opened).count();
    trickling = false;
    trickle.join();
    for (int fd : slow) close(fd);
    EXPECT_EQ(cut, 500);
    EXPECT_LT(closedAfter, 5.0);
    EXPECT_TRUE(
        server_testing::eventually([&] { return client(server).top("classic-score", 1).ok(); }));
}
