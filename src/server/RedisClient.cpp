#include "server/RedisClient.h"

#include <hiredis/hiredis.h>

#include <csignal>
#include <cstdlib>

#include "server/ServerLog.h"

namespace leaderboard {

namespace {

using Clock = std::chrono::steady_clock;

timeval toTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    // tv_usec has to stay below one million, so only the remainder goes here: 1500 ms becomes 1 s
    // and 500000 us.
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

}  // namespace

RedisReply convertReply(const redisReply* r) {
    RedisReply out;
    switch (r->type) {
        case REDIS_REPLY_STRING:
            out.type = RedisReply::Type::String;
            out.str.assign(r->str, r->len);
            break;
        case REDIS_REPLY_STATUS:
            out.type = RedisReply::Type::Status;
            out.str.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            out.type = RedisReply::Type::Error;
            out.str.assign(r->str, r->len);
            break;
        case REDIS_REPLY_INTEGER:
            out.type = RedisReply::Type::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::Array;
            out.elements.reserve(r->elements);
            for (size_t i = 0; i < r->elements; ++i)
                out.elements.push_back(convertReply(r->element[i]));
            break;
        default:
            out.type = RedisReply::Type::Nil;
            break;
    }
    return out;
}

bool transientRedisError(const RedisReply& reply) {
    for (const char* code : {"LOADING", "CLUSTERDOWN", "TRYAGAIN", "READONLY", "MASTERDOWN", "BUSY",
                             "MISCONF", "OOM", "NOREPLICAS"}) {
        if (reply.errorIs(code)) return true;
    }
    return false;
}

std::string redirectTarget(const std::string& error, const std::string& current) {
    auto space = error.rfind(' ');
    if (space == std::string::npos) return {};
    std::string address = error.substr(space + 1);
    // With current "node-a:6379", an address of ":6381" becomes "node-a:6381".
    if (!address.empty() && address.front() == ':') {
        auto colon = current.rfind(':');
        address = current.substr(0, colon) + address;
    }
    return address;
}

namespace {

RedisResult unavailable(std::string why) {
    RedisResult r;
    r.status = RedisResult::Status::Unavailable;
    r.why = std::move(why);
    return r;
}

}  // namespace

bool RedisReply::errorIs(std::string_view code) const {
    if (type != Type::Error || str.size() < code.size()) return false;
    if (str.compare(0, code.size(), code) != 0) return false;
    // The code must end here, so a longer word that merely starts with it does not match: an error
    // beginning "BUSYGROUP" is not "BUSY", and transientError() lets it through to the caller.
    return str.size() == code.size() || str[code.size()] == ' ';
}

// Splits at the last colon, so a host may itself contain colons. host and port are written only on
// success; NodePool relies on that to keep its port at 0 for a bad address, which take() then
// reports.
bool parseHostPort(std::string_view text, std::string& host, int& port) {
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
    std::string digits(text.substr(colon + 1));
    char* end = nullptr;
    long value = std::strtol(digits.c_str(), &end, 10);
    // A number too large for long is clamped by strtol to its limit and so fails the range test.
    if (*end != '\0' || value < 1 || value > 65535) return false;
    host = std::string(text.substr(0, colon));
    port = static_cast<int>(value);
    return true;
}

// ---- connection

std::unique_ptr<RedisConnection> RedisConnection::open(const std::string& host, int port,
                                                       std::chrono::milliseconds timeout,
                                                       std::string& error) {
    redisContext* c = redisConnectWithTimeout(host.c_str(), port, toTimeval(timeout));
    if (!c) {
        error = "out of memory";
        return nullptr;
    }
    // Apart from a failed allocation, hiredis reports errors in a context that still has to be
    // freed. Its text lives inside the context, so it is copied first.
    if (c->err) {
        error = c->errstr;
        redisFree(c);
        return nullptr;
    }
    // The same bound for every read and write, so a Redis that hangs cannot hold a request.
    if (redisSetTimeout(c, toTimeval(timeout)) != REDIS_OK) {
        error = c->errstr;
        redisFree(c);
        return nullptr;
    }
    redisEnableKeepAlive(c);
    return std::unique_ptr<RedisConnection>(new RedisConnection(c));
}

RedisConnection::~RedisConnection() {
    redisFree(context_);
}

bool RedisConnection::run(const std::vector<std::vector<std::string>>& commands,
                          std::vector<RedisReply>& replies, std::string& error) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& command : commands) {
        argv.clear();
        lengths.clear();
        for (const auto& arg : command) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(),
                                   lengths.data()) != REDIS_OK) {
            error = context_->errstr;
            return false;
        }
    }
    replies.clear();
    for (size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(context_, &raw) != REDIS_OK || !raw) {
            error = context_->err ? context_->errstr : "no reply";
            return false;
        }
        replies.push_back(convertReply(static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
    return true;
}

// ---- scripts

std::string RedisScript::sha1() const {
    std::lock_guard lock(mutex_);
    return sha1_;
}

void RedisScript::setSha1(std::string sha1) const {
    std::lock_guard lock(mutex_);
    sha1_ = std::move(sha1);
}

// ---- pool of one node

class RedisClient::NodePool {
  public:
    NodePool(std::string address, const Options& options)
        : address_(std::move(address)), options_(options) {
        parseHostPort(address_, host_, port_);
    }

    /// An idle connection, or a new one (`fresh`); null while the node is away.
    std::unique_ptr<RedisConnection> take(bool& fresh, std::string& why) {
        {
            // Idle connections are handed out even while the node is marked down; the waiting
            // period holds back only new connects. The lock ends before open(), so a slow connect
            // does not block other users of the pool.
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                auto c = std::move(idle_.back());
                idle_.pop_back();
                fresh = false;
                return c;
            }
            if (down_ && Clock::now() < retryAt_) {
                why = downWhy_;
                return nullptr;
            }
        }
        fresh = true;
        if (port_ == 0) {
            why = "bad address " + address_;
            return nullptr;
        }
        auto c = RedisConnection::open(host_, port_, options_.connectTimeout, why);
        if (!c) markDown(why);
        return c;
    }

    // Called after a successful exchange, which is what ends the down state. The list needs no cap
    // of its own: take() connects only when it is empty, so it grows to at most the largest number
    // of connections in use at once.
    void give(std::unique_ptr<RedisConnection> c) {
        std::lock_guard lock(mutex_);
        if (down_) {
            down_ = false;
            serverLog("redis " + address_ + " is reachable again");
        }
        idle_.push_back(std::move(c));
    }

    /// A connection failed: the others of this node most likely did too (Redis restarted).
    void dropIdle() {
        // Declared before the lock and so destroyed after its release: the connections close
        // without holding up the pool.
        std::vector<std::unique_ptr<RedisConnection>> old;
        std::lock_guard lock(mutex_);
        old.swap(idle_);
    }

    // Logs only when the node goes from up to down, but each call renews retryAt_. With a delay of
    // 200 ms, a failure at t=0 makes take() refuse new connects until t=200 ms; after that any
    // caller may try.
    void markDown(const std::string& why) {
        std::lock_guard lock(mutex_);
        if (!down_) serverLog("redis " + address_ + " is unavailable: " + why);
        down_ = true;
        downWhy_ = "redis " + address_ + ": " + why;
        retryAt_ = Clock::now() + options_.retryDelay;
    }

  private:
    std::string address_;
    std::string host_;
    int port_ = 0;
    Options options_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<RedisConnection>> idle_;
    bool down_ = false;
    std::string downWhy_;
    Clock::time_point retryAt_{};
};

// ---- client

RedisClient::RedisClient(std::string host, int port, Options options)
    : options_(options), seed_(host + ":" + std::to_string(port)) {
    // hiredis writes with write(2): a Redis that closed the connection must not kill the
    // process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

// Defined here because destroying pools_ needs the complete NodePool, which the header only
// declares.
RedisClient::~RedisClient() = default;

// Pools are created on first use and kept as long as the client. The map holds them by pointer, so
// the returned reference stays valid after the lock is released, even when the map grows.
RedisClient::NodePool& RedisClient::pool(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto& p = pools_[address];
    if (!p) p = std::make_unique<NodePool>(address, options_);
    return *p;
}

std::string RedisClient::routeFor(const std::string& hashTag) {
    std::lock_guard lock(mutex_);
    auto it = routes_.find(hashTag);
    return it == routes_.end() ? seed_ : it->second;
}

void RedisClient::setRoute(const std::string& hashTag, const std::string& address) {
    std::lock_guard lock(mutex_);
    routes_[hashTag] = address;
}

void RedisClient::forgetRoute(const std::string& hashTag) {
    std::lock_guard lock(mutex_);
    routes_.erase(hashTag);
}

RedisResult RedisClient::runOn(const std::string& address,
                               const std::vector<std::vector<std::string>>& cmds) {
    NodePool& node = pool(address);
    // Ends on success, when no connection can be had, or when a fresh one fails. Another thread
    // may give a connection back between dropIdle() and the next take(), so a further pooled one
    // can come first.
    for (;;) {
        bool fresh = false;
        std::string why;
        auto connection = node.take(fresh, why);
        if (!connection) return unavailable(why);
        std::vector<RedisReply> replies;
        if (connection->run(cmds, replies, why)) {
            node.give(std::move(connection));
            RedisResult r;
            r.status = RedisResult::Status::Ok;
            // Only the last reply counts, so the one to a leading ASKING is dropped; cmds must not
            // be empty.
            r.reply = std::move(replies.back());
            return r;
        }
        node.dropIdle();
        if (fresh) {
            node.markDown(why);
            return unavailable("redis " + address + ": " + why);
        }
        // A pooled connection died: try once more on a new one.
    }
}

RedisResult RedisClient::command(const std::string& hashTag, std::vector<std::string> args) {
    std::string address = routeFor(hashTag);
    bool asking = false;
    for (int hop = 0; hop < 5; ++hop) {
        std::vector<std::vector<std::string>> cmds;
        if (asking) cmds.push_back({"ASKING"});
        cmds.push_back(args);
        RedisResult r = runOn(address, cmds);
        if (!r.ok()) {
            // A cluster node that went away: start from the seed again, which redirects.
            if (address != seed_) forgetRoute(hashTag);
            return r;
        }
        if (r.reply.errorIs("MOVED")) {
            address = redirectTarget(r.reply.str, address);
            setRoute(hashTag, address);
            asking = false;
            continue;
        }
        if (r.reply.errorIs("ASK")) {
            address = redirectTarget(r.reply.str, address);
            asking = true;
            continue;
        }
        if (transientRedisError(r.reply))
            return unavailable("redis " + address + ": " + r.reply.str);
        return r;
    }
    return unavailable("too many cluster redirects for {" + hashTag + "}");
}

RedisResult RedisClient::eval(const std::string& hashTag, const RedisScript& script,
                              const std::vector<std::string>& keys,
                              const std::vector<std::string>& args) {
    auto build = [&](const std::string& verb, const std::string& body) {
        // The count tells Redis where keys end and arguments begin: two keys and one argument give
        // verb, body, "2", key, key, argument.
        std::vector<std::string> cmd{verb, body, std::to_string(keys.size())};
        cmd.insert(cmd.end(), keys.begin(), keys.end());
        cmd.insert(cmd.end(), args.begin(), args.end());
        return cmd;
    };
    std::string sha = script.sha1();
    // Two threads may both find the digest empty and load the script; they store the same value.
    if (sha.empty()) {
        RedisResult loaded = command(hashTag, {"SCRIPT", "LOAD", script.source()});
        if (!loaded.ok() || loaded.reply.type != RedisReply::Type::String) return loaded;
        sha = loaded.reply.str;
        script.setSha1(sha);
    }
    RedisResult r = command(hashTag, build("EVALSHA", sha));
    // NOSCRIPT means nothing has run, so sending the source does not apply the script twice. EVAL
    // also caches it on that node for the next EVALSHA.
    if (r.ok() && r.reply.errorIs("NOSCRIPT")) r = command(hashTag, build("EVAL", script.source()));
    return r;
}

}  // namespace leaderboard
