#pragma once
// A small thread-safe Redis client over hiredis: a pool of connections per node, reconnection
// after Redis went away, and the MOVED/ASK redirects of Redis Cluster.
//
// Every command names the hash tag that routes it; all keys of one command share that tag,
// so a command always runs on one node. Commands are retried once on a fresh connection when a
// pooled one turns out dead (Redis restarted): callers only send commands that are safe to
// repeat.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct redisContext;
struct redisReply;

namespace leaderboard {

/// A reply, copied out of hiredis.
struct RedisReply {
    enum class Type { Nil, String, Status, Error, Integer, Array };
    Type type = Type::Nil;
    std::string str;  ///< String, Status and Error
    long long integer = 0;
    std::vector<RedisReply> elements;

    bool isError() const { return type == Type::Error; }
    /// For an error reply: true when its code (first word) is `code`.
    bool errorIs(std::string_view code) const;
};

/// The outcome of one command.
struct RedisResult {
    enum class Status {
        Ok,           ///< `reply` holds Redis' answer (which may itself be an error reply)
        Unavailable,  ///< Redis could not be reached, or said it cannot serve now
    };
    Status status = Status::Unavailable;
    RedisReply reply;
    std::string why;  ///< for Unavailable

    bool ok() const { return status == Status::Ok; }
};

/// A hiredis reply, copied.
RedisReply convertReply(const redisReply* reply);
/// Error replies that mean "not now" rather than "wrong": the node is loading its data after
/// a restart, the cluster is reconfiguring, a replica was asked to write, the disk is failing.
bool transientRedisError(const RedisReply& reply);
/// The address in "MOVED 3999 127.0.0.1:6381"; an empty host means the node we asked.
std::string redirectTarget(const std::string& error, const std::string& current);

/// "HOST:PORT" split; false when it is not of that form.
bool parseHostPort(std::string_view text, std::string& host, int& port);

/// One connection; not thread-safe, owned by one caller at a time.
class RedisConnection {
  public:
    /// Connect within `timeout`; null with `error` set on failure.
    static std::unique_ptr<RedisConnection> open(const std::string& host, int port,
                                                 std::chrono::milliseconds timeout,
                                                 std::string& error);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    /// Send the commands in one round trip and read every reply. False when the connection
    /// failed (it is then unusable); `error` says why.
    bool run(const std::vector<std::vector<std::string>>& commands,
             std::vector<RedisReply>& replies, std::string& error);

  private:
    explicit RedisConnection(redisContext* context) : context_(context) {}
    redisContext* context_;
};

/// A Lua script run by EVALSHA, loaded again with EVAL when Redis does not know it (after a
/// restart, or on a cluster node that never saw it). Its digest is learnt from the first
/// SCRIPT LOAD; it is the same on every node.
class RedisScript {
  public:
    explicit RedisScript(std::string source) : source_(std::move(source)) {}
    const std::string& source() const { return source_; }
    std::string sha1() const;
    void setSha1(std::string sha1) const;

  private:
    std::string source_;
    mutable std::mutex mutex_;
    mutable std::string sha1_;
};

class RedisClient {
  public:
    struct Options {
        std::chrono::milliseconds connectTimeout{1000};
        std::chrono::milliseconds commandTimeout{2000};
        /// After a failed connection, commands to that node fail at once for this long, so a
        /// Redis that is away is not hammered and callers answer quickly.
        std::chrono::milliseconds retryDelay{200};
    };

    RedisClient(std::string host, int port, Options options);
    RedisClient(std::string host, int port) : RedisClient(std::move(host), port, Options{}) {}
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    /// Run one command on the node that serves `hashTag`.
    RedisResult command(const std::string& hashTag, std::vector<std::string> args);

    /// Run `script` with `keys` (all under `hashTag`) and `args`.
    RedisResult eval(const std::string& hashTag, const RedisScript& script,
                     const std::vector<std::string>& keys, const std::vector<std::string>& args);

    const std::string& seedAddress() const { return seed_; }
    const Options& options() const { return options_; }

  private:
    class NodePool;

    NodePool& pool(const std::string& address);
    std::string routeFor(const std::string& hashTag);
    void setRoute(const std::string& hashTag, const std::string& address);
    void forgetRoute(const std::string& hashTag);
    /// One attempt on `address`; retries once when a pooled connection was dead.
    RedisResult runOn(const std::string& address,
                      const std::vector<std::vector<std::string>>& cmds);

    Options options_;
    std::string seed_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<NodePool>> pools_;
    std::unordered_map<std::string, std::string> routes_;
};

}  // namespace leaderboard
