// The service on a Redis Cluster of three masters with one replica each: each board's keys
// live on the node that owns the board's slot, the service reaches them through the cluster's
// redirects, and a master killed under submissions costs 503s for a few seconds but no score
// the service acknowledged.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "ServiceFixture.h"

using namespace leaderboard;
using server_testing::eventually;

namespace {

bool canBind(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

/// A free port whose cluster bus port (port + 10000) is free too, both below the ephemeral
/// range: there, while the killed master is down, any outgoing connection of the tests running
/// beside this one could take its port, and it could not come back.
int freeClusterPort() {
    static std::mt19937 pick(std::random_device{}());
    std::uniform_int_distribution<int> ports(12000, 22000);
    for (int i = 0; i < 200; ++i) {
        const int port = ports(pick);
        if (canBind(port) && canBind(port + 10000)) return port;
    }
    return 0;
}

RedisReply ask(int port, std::vector<std::string> command) {
    std::string why;
    auto c = RedisConnection::open("127.0.0.1", port, std::chrono::milliseconds(1000), why);
    std::vector<RedisReply> replies;
    if (!c || !c->run({command}, replies, why)) return {};
    return replies[0];
}

constexpr int kRanges[3][2] = {{0, 5460}, {5461, 10922}, {10923, 16383}};

/// Nodes 0..2 are the masters of the three slot ranges, node i + 3 the replica of node i.
class LeaderboardCluster : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = server_testing::makeTempFolder();
        for (int i = 0; i < 6; ++i) {
            int port = freeClusterPort();
            ASSERT_NE(port, 0);
            nodes_.push_back(std::make_unique<RedisProcess>(
                RedisProcess::Options{folder_ / ("node" + std::to_string(i)),
                                      port,
                                      {"--cluster-enabled", "yes", "--cluster-config-file",
                                       "nodes.conf", "--cluster-node-timeout", "1000"}}));
            START_REDIS_OR_SKIP(*nodes_.back());
        }
        for (int i = 0; i < 3; ++i) {
            auto r =
                ask(nodes_[i]->port(), {"CLUSTER", "ADDSLOTSRANGE", std::to_string(kRanges[i][0]),
                                        std::to_string(kRanges[i][1])});
            ASSERT_EQ(r.str, "OK") << r.str;
        }
        for (int i = 1; i < 6; ++i) {
            auto r = ask(nodes_[0]->port(),
                         {"CLUSTER", "MEET", "127.0.0.1", std::to_string(nodes_[i]->port())});
            ASSERT_EQ(r.str, "OK") << r.str;
        }
        ASSERT_TRUE(everyNode("cluster_known_nodes:6")) << "the nodes did not meet";
        for (int i = 0; i < 3; ++i) {
            const std::string id = ask(nodes_[i]->port(), {"CLUSTER", "MYID"}).str;
            ASSERT_TRUE(eventually([&] {
                return ask(nodes_[i + 3]->port(), {"CLUSTER", "REPLICATE", id}).str == "OK";
            })) << "node "
                << i + 3 << " did not become a replica";
        }
        ASSERT_TRUE(eventually(
            [&] {
                for (int i = 0; i < 3; ++i) {
                    auto info = ask(nodes_[i]->port(), {"INFO", "replication"}).str;
                    if (info.find("connected_slaves:1") == std::string::npos ||
                        info.find("state=online") == std::string::npos)
                        return false;
                }
                return true;
            },
            std::chrono::seconds(20)))
            << "the replicas did not catch up";
        ASSERT_TRUE(everyNode("cluster_state:ok")) << "the cluster did not form";
    }

    void TearDown() override {
        server_.reset();
        store_.reset();
        redis_.reset();
        nodes_.clear();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

    bool everyNode(const std::string& infoLine) {
        return eventually(
            [&] {
                for (auto& n : nodes_) {
                    if (!n->running()) continue;
                    if (ask(n->port(), {"CLUSTER", "INFO"}).str.find(infoLine) == std::string::npos)
                        return false;
                }
                return true;
            },
            std::chrono::seconds(20));
    }

    /// The service, started from every node's address, waiting for one replica per submission.
    LeaderboardClient startService() {
        redis_ = std::make_unique<RedisClient>("127.0.0.1", nodes_[0]->port());
        store_ = std::make_unique<BoardStore>(*redis_);
        ServerOptions options;
        options.port = 0;
        options.threads = 2;
        options.ratePerMinute = 0;
        options.waitReplicas = 1;
        for (auto& n : nodes_) options.redisSeeds.push_back(n->address());
        server_ = std::make_unique<LeaderboardServer>(*store_, options);
        std::string error;
        EXPECT_TRUE(server_->bind(error)) << error;
        server_->start();
        return LeaderboardClient("127.0.0.1", server_->port());
    }

    /// The master node that owns `board`'s slot (0, 1 or 2).
    int ownerOf(std::string_view board) {
        auto slot = ask(nodes_[1]->port(), {"CLUSTER", "KEYSLOT", BoardStore::rankKey(board)});
        int owner = 0;
        while (owner < 2 && slot.integer > kRanges[owner][1]) ++owner;
        return owner;
    }

    std::filesystem::path folder_;
    std::vector<std::unique_ptr<RedisProcess>> nodes_;
    std::unique_ptr<RedisClient> redis_;
    std::unique_ptr<BoardStore> store_;
    std::unique_ptr<LeaderboardServer> server_;
};

}  // namespace

TEST_F(LeaderboardCluster, BoardsSpreadOverTheNodesAndAreServedThroughRedirects) {
    auto c = startService();
    int offSeed = 0;
    for (const auto& board : kBoards) {
        SCOPED_TRACE(std::string(board.name));
        // A few writes under the cluster's redirects, then the reads.
        ASSERT_TRUE(c.submit(board.name, "one", 4).ok());
        ASSERT_TRUE(c.submit(board.name, "two", 8).ok());
        ASSERT_TRUE(c.submit(board.name, "one", 16).ok());
        auto top = c.top(board.name, 10);
        ASSERT_TRUE(top.ok()) << top.error;
        ASSERT_EQ(top.value->entries.size(), 2u);
        EXPECT_EQ(top.value->entries[0].player, "one");
        EXPECT_EQ(top.value->entries[0].score, 16);
        EXPECT_EQ(c.player(board.name, "two").value->rank, 2);

        // All three keys of the board sit on the node that owns the board's slot, and on its
        // replica: a 200 came after the replica had them.
        auto slot = ask(nodes_[0]->port(), {"CLUSTER", "KEYSLOT", BoardStore::rankKey(board.name)});
        const int owner = ownerOf(board.name);
        for (const auto& key : {BoardStore::rankKey(board.name), BoardStore::exactKey(board.name),
                                BoardStore::seqKey(board.name)}) {
            EXPECT_EQ(ask(nodes_[owner]->port(), {"CLUSTER", "KEYSLOT", key}).integer,
                      slot.integer);
            EXPECT_EQ(ask(nodes_[owner]->port(), {"EXISTS", key}).integer, 1) << key;
        }
        std::string why;
        auto replica = RedisConnection::open("127.0.0.1", nodes_[owner + 3]->port(),
                                             std::chrono::milliseconds(1000), why);
        ASSERT_TRUE(replica) << why;
        std::vector<RedisReply> replies;
        ASSERT_TRUE(replica->run({{"READONLY"}, {"HGET", BoardStore::exactKey(board.name), "one"}},
                                 replies, why));
        EXPECT_EQ(replies[1].type, RedisReply::Type::String) << "the replica lacks the score";
        if (owner != 0) ++offSeed;
    }
    // Boards on other nodes than the first seed were reached through redirects.
    EXPECT_GT(offSeed, 0);
}

TEST_F(LeaderboardCluster, AKilledMasterCostsUnavailableAnswersButNoAcknowledgedScore) {
    auto probe = startService();
    const std::string board = "classic-score";
    const int victim = ownerOf(board);
    ASSERT_TRUE(probe.submit(board, "warm-up", 1).ok());

    // Writers submit rising scores on every board while the master of one board is killed;
    // every score the service acknowledged must be there once the replica has taken over.
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::int64_t> acknowledged;
    std::atomic<bool> stop{false};
    std::atomic<int> acks{0}, victimAcks{0}, unavailable{0}, otherFailures{0};
    std::vector<std::thread> writers;
    // A failed assertion returns with the writers still running: stop them rather than end
    // the run with std::terminate.
    struct JoinWriters {
        std::atomic<bool>& stop;
        std::vector<std::thread>& writers;
        ~JoinWriters() {
            stop = true;
            for (auto& t : writers)
                if (t.joinable()) t.join();
        }
    } joinWriters{stop, writers};
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            LeaderboardClient c("127.0.0.1", server_->port());
            for (std::int64_t i = 1; !stop; ++i) {
                const std::string b = i % 2 ? board : "time-score";
                const std::string player = std::string("w")
                                               .append(std::to_string(w))
                                               .append("-")
                                               .append(std::to_string(i % 40));
                auto r = c.submit(b, player, i);
                if (r.ok()) {
                    std::lock_guard lock(mutex);
                    acknowledged[{b, player}] = r.value->score;
                    ++acks;
                    if (b == board) ++victimAcks;
                } else if (r.status == 503) {
                    ++unavailable;
                } else {
                    ++otherFailures;
                }
            }
        });
    }
    ASSERT_TRUE(eventually([&] { return victimAcks > 100; }));
    nodes_[victim]->kill();
    const auto killedAt = std::chrono::steady_clock::now();

    // Answers for the board of the dead master are 503 in JSON with Retry-After until the
    // replica is promoted; then reads are served again by themselves.
    httplib::Client http("127.0.0.1", server_->port());
    http.set_connection_timeout(std::chrono::seconds(5));
    http.set_read_timeout(std::chrono::seconds(5));
    auto during = http.Get(("/v1/boards/" + board + "/top?n=1").c_str());
    ASSERT_TRUE(during);
    if (during->status == 503) {
        EXPECT_EQ(during->get_header_value("Retry-After"), "1");
        EXPECT_TRUE(nlohmann::json::parse(during->body).contains("error")) << during->body;
    }
    ASSERT_TRUE(eventually(
        [&] {
            return ask(nodes_[victim + 3]->port(), {"INFO", "replication"})
                       .str.find("role:master") != std::string::npos;
        },
        std::chrono::seconds(20)))
        << "the replica was not promoted";
    ASSERT_TRUE(eventually([&] { return probe.top(board, 1).ok(); }))
        << "reads did not come back after the failover";
    const auto readsBack = std::chrono::steady_clock::now();

    // The promoted master has no replica to confirm submissions until the killed node is back
    // (as its supervisor would start it again); then submissions are acknowledged again.
    const int acksAtPromotion = victimAcks;
    std::string error;
    ASSERT_TRUE(eventually([&] { return nodes_[victim]->start(error); }, std::chrono::seconds(5)))
        << error;
    ASSERT_TRUE(
        eventually([&] { return victimAcks > acksAtPromotion + 100; }, std::chrono::seconds(30)))
        << "submissions did not come back once the old master was a replica again";
    std::printf(
        "reads came back %.1f s after the kill, submissions %.1f s after it; %d answered "
        "503\n",
        std::chrono::duration<double>(readsBack - killedAt).count(),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - killedAt).count(),
        unavailable.load());
    stop = true;
    for (auto& t : writers) t.join();
    writers.clear();
    EXPECT_GT(unavailable, 0) << "the kill was not noticed";
    EXPECT_EQ(otherFailures, 0);

    for (const auto& [key, score] : acknowledged) {
        auto r = probe.player(key.first, key.second);
        ASSERT_TRUE(r.ok()) << key.first << " " << key.second << " " << r.error;
        // At least: a submission cut off by the kill may have reached Redis unanswered.
        EXPECT_GE(r.value->score, score) << key.first << " " << key.second;
    }
}
