#pragma once
// The HTTP side of `zorbly-leaderboard`: the routes of the leaderboard protocol over a
// BoardStore, with input checks, the submission rate limit and JSON errors.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "server/BoardStore.h"
#include "server/RateLimiter.h"

namespace leaderboard {
class ConnectionGate;
class GatedHttp;
}  // namespace leaderboard

namespace leaderboard {

struct ServerOptions {
    std::string bind = "127.0.0.1";
    int port = 8377;  ///< 0 picks a free port
    int threads = 16;
    double ratePerMinute = 30;  ///< submissions per player id per minute; 0 = no limit
    double rateBurst = 12;      ///< submissions a player id may send at once
    /// Seconds a request's head and body may take to arrive (see ConnectionGate).
    double requestSeconds = 5;
    int maxConnectionsPerAddress = 32;  ///< more from one client address are answered 503
    int maxConnections = 4096;          ///< from all clients together
};

class LeaderboardServer {
  public:
    LeaderboardServer(BoardStore& store, ServerOptions options);
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    /// Bind the listening socket; false with `error` set when the address is taken or bad.
    bool bind(std::string& error);
    /// The bound port (the chosen one when the options asked for 0).
    int port() const { return port_; }
    /// Serve until stop(); bind() first.
    void run();
    /// run() on a thread of its own; stop() or the destructor joins it.
    void start();
    void stop();

  private:
    void routes();

    BoardStore& store_;
    ServerOptions options_;
    RateLimiter limiter_;
    std::unique_ptr<GatedHttp> http_;
    std::unique_ptr<ConnectionGate> gate_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    int port_ = 0;
};

}  // namespace leaderboard
