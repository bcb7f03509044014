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

Slow clients: a connection waits, holding no worker, until its whole request has arrived;
a request that takes longer than --request-seconds (a client trickling bytes included) is
answered 408 and closed, and a kept-alive connection idle for 2 s is closed. One address
holds at most --max-connections-per-address connections, all together --max-connections;
more are answered 503 at accept.

An acknowledged score is one Redis has accepted. The Redis started by --redis-dir writes
every change to disk before it answers; run your own with appendonly yes and
appendfsync always (or replicas) to keep that promise.)";

/// Warn when the Redis we were given may drop acknowledged scores on a crash.
void checkDurability(RedisClient& redis) {
    // CONFIG GET answers with the name and its value, hence the two elements. Every other outcome,
    // such as an unreachable node or a refused CONFIG, gives an empty string.
    auto get = [&](const char* name) -> std::string {
        auto r = redis.command("config", {"CONFIG", "GET", name});
        if (!r.ok() || r.reply.type != RedisReply::Type::Array || r.reply.elements.size() != 2) {
            return {};
        }
        return r.reply.elements[1].str;
    };
    // "config" only picks a route, since these commands carry no key. PING goes first so that a
    // Redis that is away gives one notice; startup goes on regardless.
    auto ping = redis.command("config", {"PING"});
    if (!ping.ok()) {
        serverLog("redis " + redis.seedAddress() + " is not reachable yet (" + ping.why +
                  "); answering 503 until it is");
        return;
    }
    std::string aof = get("appendonly");
    std::string fsync = get("appendfsync");
    // An empty appendonly means the setting could not be read, so nothing is logged. With
    // appendonly "yes" and appendfsync "everysec" the warning appears, because both values have to
    // match.
    if (!aof.empty() && (aof != "yes" || fsync != "always")) {
        serverLog("warning: redis runs with appendonly " + aof + ", appendfsync " + fsync +
                  ": scores acknowledged just before a crash of Redis may be lost");
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "zorbly-leaderboard: the leaderboard service of Zorbly (JSON over HTTP, boards in Redis)"};
    std::string redisAddress;
    std::string redisDir;
    ServerOptions options;
    // Stays empty when not given; the default address is filled in after parsing, so an explicit
    // --redis can be told apart from none.
    app.add_option("--redis", redisAddress,
                   "Redis (or one node of a Redis Cluster) to keep the boards in, HOST:PORT "
                   "(default 127.0.0.1:6379 unless --redis-dir is given)")
        ->type_name("HOST:PORT");
    app.add_option("--redis-dir", redisDir,
                   "without --redis: start a redis-server of our own on a free loopback port, "
                   "with its data in DIR")
        ->type_name("DIR");
    // The options from here on write straight into ServerOptions, whose initial values are the
    // defaults that capture_default_str() shows in the help.
    app.add_option("--port", options.port, "HTTP port (0 picks a free one)")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    app.add_option("--bind", options.bind,
                   "address to listen on; only loopback unless you say otherwise")
        ->capture_default_str();
    app.add_option("--threads", options.threads, "HTTP worker threads")
        ->capture_default_str()
        ->check(CLI::Range(1, 1024));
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
                   "is answered 408 and closed; until then it holds no worker")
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
    // On --help or a bad option this macro prints the message and returns from main, before any
    // process or socket of ours exists.
    CLI11_PARSE(app, argc, argv);

    // Declared before the client, store and server, so it is destroyed after them: our own Redis
    // stops only once they are gone.
    std::unique_ptr<RedisProcess> ownRedis;
    std::string host = "127.0.0.1";
    int port = 6379;
    // An explicit --redis wins over --redis-dir. Exit code 2 marks a malformed address here, 1 a
    // failure to start.
    if (!redisAddress.empty()) {
        if (!parseHostPort(redisAddress, host, port)) {
            std::fprintf(stderr, "--redis: expected HOST:PORT, got \"%s\"\n", redisAddress.c_str());
            return 2;
        }
    } else if (!redisDir.empty()) {
        // Has to come before the signals are blocked below: a child inherits the mask through
        // fork() and execv(), and a Redis with SIGTERM blocked would not react to stop(), which
        // waits for it without a limit.
        ownRedis = std::make_unique<RedisProcess>(RedisProcess::Options{redisDir, 0, {}});
        std::string error;
        if (!ownRedis->start(error)) {
            std::fprintf(stderr, "cannot start redis-server: %s\n", error.c_str());
            return 1;
        }
        // host keeps its default, which is the address RedisProcess binds to.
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
    // Threads created later inherit this mask, and sigwait() needs the signals blocked to collect
    // them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Creating the client opens no connection, so this works with Redis away.
    RedisClient redis(host, port);
    BoardStore store(redis);
    LeaderboardServer server(store, options);
    std::string error;
    // Comes before the log line below, which reads server.port(): with --port 0 the number is
    // known only after binding.
    if (!server.bind(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    checkDurability(redis);
    serverLog("zorbly-leaderboard listening on http://" + options.bind + ":" +
              std::to_string(server.port()) + " (redis " + redis.seedAddress() + ")");

    // Takes one signal and ends. Calling stop() from a normal thread avoids the limits on what a
    // signal handler may do. server and stopSignals are captured by reference and outlive the
    // thread because main joins it.
    std::thread signals([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        serverLog(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
        server.stop();
    });
    // Keeps the main thread here while serving. A Redis of our own is tied to this thread by its
    // parent-death signal, so its start must not move to a short-lived thread.
    server.run();
    // run() also returns when listening failed: wake the signal thread then. (If it already
    // took a signal, this one stays blocked and pending, which is harmless.)
    kill(getpid(), SIGTERM);
    // Needed before returning: destroying a thread that is still joinable ends the program through
    // std::terminate().
    signals.join();
    return 0;
}
