// The service on a three-node Redis Cluster: each board's keys live on the node that owns the
// board's slot, and the service reaches them through the cluster's redirects from one seed.
#include <gtest/gtest.h>

#include "ServiceFixture.h"

using namespace leaderboard;
using server_testing::eventually;

namespace {

/// A free port whose cluster bus port (port + 10000) is free too.
int freeClusterPort() {
    for (int i = 0; i < 50; ++i) {
        int port = RedisProcess::freePort();
        if (port <= 0 || port + 10000 > 65535) continue;
        std::string why;
        // Nothing may answer on the bus port.
        if (!RedisConnection::open("127.0.0.1", port + 10000, std::chrono::milliseconds(100), why))
            return port;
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

}  // namespace

TEST(LeaderboardCluster, BoardsSpreadOverTheNodesAndAreServedThroughRedirects) {
    auto folder = server_testing::makeTempFolder();
    std::vector<std::unique_ptr<RedisProcess>> nodes;
    for (int i = 0; i < 3; ++i) {
        int port = freeClusterPort();
        ASSERT_NE(port, 0);
        nodes.push_back(std::make_unique<RedisProcess>(
            RedisProcess::Options{folder / ("node" + std::to_string(i)),
                                  port,
                                  {"--cluster-enabled", "yes", "--cluster-config-file",
                                   "nodes.conf", "--cluster-node-timeout", "2000"}}));
        START_REDIS_OR_SKIP(*nodes.back());
    }
    const int ranges[3][2] = {{0, 5460}, {5461, 10922}, {10923, 16383}};
    for (int i = 0; i < 3; ++i) {
        auto r = ask(nodes[i]->port(), {"CLUSTER", "ADDSLOTSRANGE", std::to_string(ranges[i][0]),
                                        std::to_string(ranges[i][1])});
        ASSERT_EQ(r.str, "OK") << r.str;
    }
    for (int i = 1; i < 3; ++i) {
        auto r = ask(nodes[0]->port(),
                     {"CLUSTER", "MEET", "127.0.0.1", std::to_string(nodes[i]->port())});
        ASSERT_EQ(r.str, "OK") << r.str;
    }
    ASSERT_TRUE(eventually(
        [&] {
            for (auto& n : nodes) {
                auto info = ask(n->port(), {"CLUSTER", "INFO"}).str;
                if (info.find("cluster_state:ok") == std::string::npos ||
                    info.find("cluster_known_nodes:3") == std::string::npos) {
                    return false;
                }
            }
            return true;
        },
        std::chrono::seconds(20)))
        << "the cluster did not form";

    RedisClient redis("127.0.0.1", nodes[0]->port());
    BoardStore store(redis);
    ServerOptions options;
    options.port = 0;
    options.threads = 2;
    options.ratePerMinute = 0;
    LeaderboardServer server(store, options);
    std::string error;
    ASSERT_TRUE(server.bind(error)) << error;
    server.start();
    LeaderboardClient c("127.0.0.1", server.port());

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

        // All three keys of the board sit on the node that owns the board's slot.
        auto slot = ask(nodes[0]->port(), {"CLUSTER", "KEYSLOT", BoardStore::rankKey(board.name)});
        int owner = 0;
        while (owner < 2 && slot.integer > ranges[owner][1]) ++owner;
        for (const auto& key : {BoardStore::rankKey(board.name), BoardStore::exactKey(board.name),
                                BoardStore::seqKey(board.name)}) {
            EXPECT_EQ(ask(nodes[owner]->port(), {"CLUSTER", "KEYSLOT", key}).integer, slot.integer);
            EXPECT_EQ(ask(nodes[owner]->port(), {"EXISTS", key}).integer, 1) << key;
        }
        if (owner != 0) ++offSeed;
    }
    // Boards on other nodes than the seed were reached through redirects.
    EXPECT_GT(offSeed, 0);

    server.stop();
    nodes.clear();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
