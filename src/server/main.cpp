// zorbly-leaderboard: the game's leaderboard service, six boards kept in Redis.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "server/BoardStore.h"
#include "server/LeaderboardServer.h"
#include "server/RedisClient.h"
#include "server/RedisProcess.h"
#include "server/ServerLog.h"

using namespace leaderboard;

namespace {

constexpr const char* kFooter =
    R"(Boards and the scores they take (whole numbers; a better score replaces an older one):
  classic-score, time-score        0 .. 9223372036854775807
  classic-number, time-number      a power of two 1 .. 2^62, or 9223372036854775807
                                   (the game's value for any number from 2^63 up)
  classic-exponent, time-exponent  0 .. 1023
Equal scores rank in the order they were reached: the first to reach one ranks higher.
Player ids are 1 to 128 characters of A-Z a-z 0-9 . _ -; bodies are at most 1024 bytes;
top reads answer at most 100 entries.

Serving: each of --workers is an event loop on a thread of its own with its own listening
socket on the one port (SO_REUSEPORT); several zorbly-leaderboard processes may be started on
the same port too, over one Redis or one Redis Cluster, and the kernel spreads the connections
over them all. The rate limit is counted in each process on its own.

Slow clients: a request's head and body must arrive within --request-seconds (from the
accept for a new connection, from its first byte on a kept-alive one), or it is answered 408
and closed, however steadily it trickles; a connection silent for 2 s is closed. A waiting
connection holds no thread. One address holds at most --max-connections-per-address
connections per process, all together --max-connections; more are answered 503 at accept.

Redis away: while a node cannot be reached, or a cluster fails over, requests are answered
503 with Retry-After: 1, and the service carries on by itself once Redis answers again.

What a 200 to a submission promises:
  one Redis (--redis-dir, or --redis with appendonly yes and appendfsync always): the score
    is on that Redis' disk, and survives it being killed and started again;
  Redis with replicas, or a Redis Cluster (--wait-replicas 1, the default there): the score
    is also on at least one replica, so it survives its master being killed and a replica
    taking over. While a master has no replica that confirms (after a failover, until the
    old master is back as a replica) its boards still answer reads, and submissions to them
    are answered 503 rather than acknowledged on one node;
  a Redis without appendfsync always and --wait-replicas 0: only that Redis has the score in
    memory, and a crash of it may lose it (the service warns at start).)";

std::string infoField(const std::string& info, const std::string& name) {
    const auto at = info.find(name + ":");
    if (at == std::string::npos) return {};
    const auto from = at + name.size() + 1;
    return info.substr(from, info.find_first_of("\r\n", from) - from);
}

/// Warn when the Redis we were given may drop acknowledged scores on a crash, and answer how
/// many replicas a submission should wait for when not told: one where there are replicas.
int checkDurability(RedisClient& redis, int waitReplicas) {
    auto get = [&](const char* name) -> std::string {
        auto r = redis.command("config", {"CONFIG", "GET", name});
        if (!r.ok() || r.reply.type != RedisReply::Type::Array || r.reply.elements.size() != 2) {
            return {};
        }
        return r.reply.elements[1].str;
    };
    auto ping = redis.command("config", {"PING"});
    if (!ping.ok()) {
        serverLog("redis " + redis.seedAddress() + " is not reachable yet (" + ping.why +
                  "); answering 503 until it is");
        return waitReplicas < 0 ? 0 : waitReplicas;
    }
    auto info = redis.command("config", {"INFO", "replication"});
    auto cluster = redis.command("config", {"INFO", "cluster"});
    const bool clustered = cluster.ok() && infoField(cluster.reply.str, "cluster_enabled") == "1";
    const std::string replicas = info.ok() ? infoField(info.reply.str, "connected_slaves") : "";
    const bool replicated = clustered || (!replicas.empty() && replicas != "0");
    if (waitReplicas < 0) {
        waitReplicas = replicated ? 1 : 0;
        if (waitReplicas > 0)
            serverLog(std::string("redis ") + (clustered ? "is a cluster" : "has replicas") +
                      ": a submission is answered 200 once one replica has it");
    }
    std::string aof = get("appendonly");
    std::string fsync = get("appendfsync");
    if (waitReplicas == 0 && !aof.empty() && (aof != "yes" || fsync != "always")) {
        serverLog("warning: redis runs with appendonly " + aof + ", appendfsync " + fsync +
                  ": scores acknowledged just before a crash of Redis may be lost");
    }
    return waitReplicas;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "zorbly-leaderboard: the leaderboard service of Zorbly (JSON over HTTP, boards in Redis)"};
    std::string redisAddress;
    std::string redisDir;
    ServerOptions options;
    app.add_option("--redis", redisAddress,
                   "Redis to keep the boards in, HOST:PORT (default 127.0.0.1:6379 unless "
                   "--redis-dir is given); for a Redis Cluster, one or more of its nodes, "
                   "separated by commas, to learn the others from")
        ->type_name("HOST:PORT[,HOST:PORT...]");
    app.add_option("--redis-dir", redisDir,
                   "without --redis: start a redis-server of our own on a free loopback port, "
                   "with its data in DIR")
        ->type_name("DIR");
    app.add_option("--port", options.port, "HTTP port (0 picks a free one)")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    app.add_option("--bind", options.bind,
                   "address to listen on; only loopback unless you say otherwise")
        ->capture_default_str();
    app.add_option("--workers,--threads", options.threads,
                   "event loops, each on a thread of its own and all on the one port; one loop "
                   "keeps a core busy")
        ->capture_default_str()
        ->check(CLI::Range(1, 1024));
    int waitReplicas = -1;
    app.add_option("--wait-replicas", waitReplicas,
                   "replicas that must confirm a submission (WAIT) before it is answered 200; "
                   "default 1 when Redis is a cluster or has replicas, else 0")
        ->check(CLI::Range(0, 16));
    app.add_option("--rate", options.ratePerMinute,
                   "submissions per player id per minute (0: no limit)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1e9));
    app.add_option("--burst", options.rateBurst, "submissions a player id may send at once")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 1e9));
    app.add_option("--request-seconds", options.requestSeconds,
                   "a request's head and body must have arrived this many seconds after the "
                   "connection opened (after its first byte on a kept-alive connection), or it "
                   "is answered 408 and closed")
        ->capture_default_str()
        ->check(CLI::Range(0.05, 3600.0));
    app.add_option("--max-connections-per-address", options.maxConnectionsPerAddress,
                   "open connections one client address may hold; more are answered 503 and "
                   "closed at once")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    app.add_option("--max-connections", options.maxConnections,
                   "open connections of all clients together; more are answered 503")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    app.footer(kFooter);
    CLI11_PARSE(app, argc, argv);

    std::unique_ptr<RedisProcess> ownRedis;
    std::string host = "127.0.0.1";
    int port = 6379;
    if (!redisAddress.empty()) {
        std::string rest = redisAddress;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            std::string seed = rest.substr(0, comma);
            rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
            std::string seedHost;
            int seedPort = 0;
            if (!parseHostPort(seed, seedHost, seedPort)) {
                std::fprintf(stderr, "--redis: expected HOST:PORT, got \"%s\"\n", seed.c_str());
                return 2;
            }
            if (options.redisSeeds.empty()) {
                host = seedHost;
                port = seedPort;
            }
            options.redisSeeds.push_back(seedHost + ":" + std::to_string(seedPort));
        }
    } else if (!redisDir.empty()) {
        ownRedis = std::make_unique<RedisProcess>(RedisProcess::Options{redisDir, 0, {}});
        std::string error;
        if (!ownRedis->start(error)) {
            std::fprintf(stderr, "cannot start redis-server: %s\n", error.c_str());
            return 1;
        }
        port = ownRedis->port();
        serverLog("redis-server started on " + ownRedis->address() + ", data in " +
                  ownRedis->dir().string());
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server; block them before any
    // other thread exists so that none of those gets them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    RedisClient redis(host, port);
    BoardStore store(redis);
    options.waitReplicas = checkDurability(redis, waitReplicas);
    LeaderboardServer server(store, options);
    std::string error;
    if (!server.bind(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    serverLog("zorbly-leaderboard listening on http://" + options.bind + ":" +
              std::to_string(server.port()) + " (redis " + redis.seedAddress() + ")");

    std::thread signals([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        serverLog(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
        server.stop();
    });
    server.run();
    // run() also returns when listening failed: wake the signal thread then. (If it already
    // took a signal, this one stays blocked and pending, which is harmless.)
    kill(getpid(), SIGTERM);
    signals.join();
    return 0;
}
