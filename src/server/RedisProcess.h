#pragma once
// A redis-server of our own: started on a free loopback port with its data in a folder,
// stopped with us. `zorbly-leaderboard --redis-dir` runs on one; tests and the benchmark
// start theirs.
//
// Its data is written as an append-only file that is flushed to disk before Redis answers a
// write (appendfsync always), so a score acknowledged once survives Redis being killed.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace leaderboard {

class RedisProcess {
  public:
    struct Options {
        std::filesystem::path dir;           ///< data and log folder, made when missing
        int port = 0;                        ///< 0 picks a free one
        std::vector<std::string> extraArgs;  ///< more "--name value" settings
    };

    explicit RedisProcess(Options options) : options_(std::move(options)) {}
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    /// Start and wait until it answers PING; false with `error` set when it cannot.
    bool start(std::string& error);
    /// Shut down cleanly and wait for the process.
    void stop();
    /// End it at once (SIGKILL), as a crash would.
    void kill();
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& dir() const { return options_.dir; }

    /// Where redis-server is on PATH; empty when it is not installed.
    static std::string findServer();
    /// A loopback port that was free a moment ago.
    static int freePort();

  private:
    bool startOn(int port, std::string& error);
    void reap(int signal);

    Options options_;
    std::string server_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace leaderboard
