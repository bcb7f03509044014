#pragma once
// One event loop's Redis: hiredis' async API on the loop's libevent base, one connection per
// node. Commands of requests that arrive together leave in one write and their replies come
// back in one read (hiredis buffers until the loop writes). Follows the MOVED/ASK redirects of
// Redis Cluster, reconnects after a node went away, and fails a node's commands when it stops
// answering. Not thread-safe: owned and used by the loop's thread only.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/RedisClient.h"

struct event_base;
struct event;
struct redisAsyncContext;

namespace leaderboard {

/// One command: a plain one (`args`), or a script run by EVALSHA/EVAL with `args` after the
/// script (the key count, the keys, the arguments).
struct AsyncCall {
    const RedisScript* script = nullptr;
    std::vector<std::string> args;
    /// After the command, WAIT for this many replicas to confirm the writes; fewer confirmed
    /// in time answers Unavailable.
    int waitReplicas = 0;
};

/// When each node was last reached, shared by the loops of one process: a loop that marked a
/// node away retries it at once when another loop has reached it since.
class RedisHealth {
  public:
    using Clock = std::chrono::steady_clock;
    void reached(const std::string& address);
    Clock::time_point lastReached(const std::string& address) const;

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Clock::time_point> reached_;
};

class AsyncRedis {
  public:
    struct Options {
        std::vector<std::string> seeds;  ///< HOST:PORT of Redis or of cluster nodes
        RedisClient::Options timing;
        std::vector<const RedisScript*> scripts;  ///< loaded on every new connection
        RedisHealth* health = nullptr;            ///< optional, shared with other loops
    };
    using Done = std::function<void(RedisResult)>;

    AsyncRedis(event_base* base, Options options);
    ~AsyncRedis();
    AsyncRedis(const AsyncRedis&) = delete;
    AsyncRedis& operator=(const AsyncRedis&) = delete;

    /// Run `call` on the node serving `hashTag`; `done` is called on the loop, once, possibly
    /// before run() returns (when the node is known to be away).
    void run(std::string_view hashTag, AsyncCall call, Done done);

    /// Fail everything in flight and refuse new commands (before the loop is freed).
    void close();

  private:
    struct Node;
    struct Op;

    Node& node(const std::string& address);
    Node* routeFor(const std::string& hashTag);
    void send(std::unique_ptr<Op> op);
    bool connect(Node& n);
    void dropConnection(Node& n, const std::string& why);
    void complete(Op* op);
    void finish(std::unique_ptr<Op> op, RedisResult result);
    void tick();

    static void onReply(redisAsyncContext* ac, void* reply, void* privdata);
    static void onScriptLoaded(redisAsyncContext* ac, void* reply, void* privdata);
    static void onConnect(const redisAsyncContext* ac, int status);
    static void onDisconnect(const redisAsyncContext* ac, int status);
    static void onTick(int, short, void* arg);

    event_base* base_;
    Options options_;
    event* tick_ = nullptr;
    bool closed_ = false;
    std::unordered_map<std::string, std::unique_ptr<Node>> nodes_;
    std::vector<std::string> known_;  ///< seeds first, then nodes learnt from redirects
    std::unordered_map<std::string, std::string> routes_;
};

}  // namespace leaderboard
