#pragma once
// The HTTP side of `zorbly-leaderboard`: the routes of the leaderboard protocol over the
// boards in Redis, with input checks, the submission rate limit and JSON errors.
//
// Event-driven: each worker is one libevent loop with its own listening socket on the shared
// port (SO_REUSEPORT, so the kernel spreads connections over the loops, and over several
// processes started on one port) and its own async Redis connections. A request never blocks a
// thread: its Redis command is sent, and the answer is written when the reply comes.
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/BoardStore.h"
#include "server/RateLimiter.h"

namespace leaderboard {

struct ServerOptions {
    std::string bind = "127.0.0.1";
    int port = 8377;            ///< 0 picks a free port
    int threads = 1;            ///< event loops (worker threads), all serving the one port
    double ratePerMinute = 30;  ///< submissions per player id per minute; 0 = no limit
    double rateBurst = 12;      ///< submissions a player id may send at once
    /// Seconds a request's head and body may take to arrive, from the accept for a new
    /// connection, from its first byte on a kept-alive one; then it is answered 408 and closed.
    double requestSeconds = 5;
    /// A connection that sends nothing for this long (kept alive between requests, or stalled
    /// within one) is closed.
    double idleSeconds = 2;
    int maxConnectionsPerAddress = 32;  ///< more from one client address are answered 503
    int maxConnections = 4096;          ///< from all clients together
    /// Redis nodes to start from (HOST:PORT); empty: the store's Redis.
    std::vector<std::string> redisSeeds;
    /// Replicas that must confirm a submission (Redis' WAIT) before it is answered 200.
    int waitReplicas = 0;
};

class LeaderboardServer {
  public:
    LeaderboardServer(BoardStore& store, ServerOptions options);
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    /// Bind one listening socket per worker; false with `error` set when the address is bad or
    /// taken (by anything but another socket that lets the port be shared, such as another
    /// zorbly-leaderboard).
    bool bind(std::string& error);
    /// The bound port (the chosen one when the options asked for 0).
    int port() const { return port_; }
    /// Serve until stop(); bind() first.
    void run();
    /// run() on a thread of its own; stop() or the destructor joins it.
    void start();
    void stop();

    /// One event loop; the loops' callbacks are free functions, so this is not private.
    struct Worker;

    /// Count a new connection from `address`; false when it or all clients hold too many.
    bool admit(const std::string& address);
    void release(const std::string& address);

  private:
    void freeWorkers();

    BoardStore& store_;
    ServerOptions options_;
    RateLimiter limiter_;
    RedisHealth health_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::thread thread_;
    std::mutex mutex_;
    std::unordered_map<std::string, int> perAddress_;
    std::unordered_set<std::string> capped_;  ///< addresses refused since they were last under
    int total_ = 0;
    int port_ = 0;
};

}  // namespace leaderboard
