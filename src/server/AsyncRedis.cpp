#include "server/AsyncRedis.h"

#include <event2/event.h>
#include <hiredis/adapters/libevent.h>
#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <algorithm>

#include "server/ServerLog.h"

namespace leaderboard {

namespace {

using Clock = std::chrono::steady_clock;

RedisResult unavailable(std::string why) {
    RedisResult r;
    r.status = RedisResult::Status::Unavailable;
    r.why = std::move(why);
    return r;
}

constexpr int kMaxHops = 5;

}  // namespace

void RedisHealth::reached(const std::string& address) {
    std::lock_guard lock(mutex_);
    reached_[address] = Clock::now();
}

RedisHealth::Clock::time_point RedisHealth::lastReached(const std::string& address) const {
    std::lock_guard lock(mutex_);
    auto it = reached_.find(address);
    return it == reached_.end() ? Clock::time_point{} : it->second;
}

struct AsyncRedis::Node {
    AsyncRedis* owner = nullptr;
    std::string address;
    std::string host;
    int port = 0;
    redisAsyncContext* ctx = nullptr;
    bool connected = false;
    Clock::time_point connectingSince{};
    bool down = false;
    std::string downWhy;
    Clock::time_point retryAt{};
    Clock::time_point downSince{};
    std::deque<Op*> inflight;  ///< in the order Redis answers them
    /// A WAIT came back short (the master has lost its replica): until then writes that need
    /// a replica are refused at once, rather than each holding the connection's pipeline for a
    /// WAIT time-out.
    Clock::time_point unconfirmedUntil{};
    bool unconfirmed = false;
};

struct AsyncRedis::Op {
    std::string tag;
    AsyncCall call;
    Done done;
    Node* node = nullptr;
    int hops = 0;
    bool asking = false;
    std::string askTarget;
    bool evalSource = false;  ///< the node did not know the script's digest
    int expected = 0;
    int got = 0;
    int mainIndex = 0;
    bool failed = false;
    std::string why;
    std::vector<RedisReply> replies;
    Clock::time_point sentAt{};
};

AsyncRedis::AsyncRedis(event_base* base, Options options)
    : base_(base), options_(std::move(options)) {
    for (const auto& seed : options_.seeds) {
        if (std::find(known_.begin(), known_.end(), seed) == known_.end()) known_.push_back(seed);
    }
    // One coarse timer for all time-outs: a node whose oldest command has waited too long is
    // dropped, which fails everything it holds.
    tick_ = event_new(base_, -1, EV_PERSIST, &AsyncRedis::onTick, this);
    timeval every{0, 50 * 1000};
    event_add(tick_, &every);
}

AsyncRedis::~AsyncRedis() {
    close();
    if (tick_) event_free(tick_);
}

void AsyncRedis::close() {
    if (closed_) return;
    closed_ = true;
    for (auto& [address, n] : nodes_) {
        if (n->ctx) dropConnection(*n, "service stopping");
    }
}

AsyncRedis::Node& AsyncRedis::node(const std::string& address) {
    auto& n = nodes_[address];
    if (!n) {
        n = std::make_unique<Node>();
        n->owner = this;
        n->address = address;
        parseHostPort(address, n->host, n->port);
        if (std::find(known_.begin(), known_.end(), address) == known_.end())
            known_.push_back(address);
    }
    return *n;
}

AsyncRedis::Node* AsyncRedis::routeFor(const std::string& hashTag) {
    auto it = routes_.find(hashTag);
    if (it != routes_.end()) return &node(it->second);
    // No route yet, or its node went away: any node that is not known to be away redirects.
    const auto now = Clock::now();
    for (const auto& address : known_) {
        Node& n = node(address);
        if (!n.down || now >= n.retryAt) return &n;
    }
    return known_.empty() ? nullptr : &node(known_.front());
}

bool AsyncRedis::connect(Node& n) {
    if (n.ctx) return true;
    if (n.down && Clock::now() < n.retryAt &&
        !(options_.health && options_.health->lastReached(n.address) > n.downSince))
        return false;
    if (n.port == 0) {
        n.down = true;
        n.downSince = Clock::now();
        n.downWhy = "bad address " + n.address;
        n.retryAt = Clock::now() + options_.timing.retryDelay;
        return false;
    }
    redisAsyncContext* ac = redisAsyncConnect(n.host.c_str(), n.port);
    if (!ac || ac->err) {
        n.down = true;
        n.downSince = Clock::now();
        n.downWhy = "redis " + n.address + ": " + (ac ? ac->errstr : "out of memory");
        n.retryAt = Clock::now() + options_.timing.retryDelay;
        if (ac) redisAsyncFree(ac);
        return false;
    }
    ac->data = &n;
    redisLibeventAttach(ac, base_);
    redisAsyncSetConnectCallback(ac, &AsyncRedis::onConnect);
    redisAsyncSetDisconnectCallback(ac, &AsyncRedis::onDisconnect);
    n.ctx = ac;
    n.connected = false;
    n.connectingSince = Clock::now();
    // The scripts' digests, learnt once; until then scripts go as EVAL, which caches them too.
    for (const RedisScript* script : options_.scripts) {
        if (!script->sha1().empty()) continue;
        const char* argv[] = {"SCRIPT", "LOAD", script->source().c_str()};
        const size_t lens[] = {6, 4, script->source().size()};
        redisAsyncCommandArgv(ac, &AsyncRedis::onScriptLoaded, const_cast<RedisScript*>(script), 3,
                              argv, lens);
    }
    return true;
}

void AsyncRedis::dropConnection(Node& n, const std::string& why) {
    redisAsyncContext* ac = n.ctx;
    if (!ac) return;
    n.ctx = nullptr;
    n.connected = false;
    if (!n.down) serverLog("redis " + n.address + " is unavailable: " + why);
    n.down = true;
    n.downSince = Clock::now();
    n.downWhy = "redis " + n.address + ": " + why;
    n.retryAt = Clock::now() + options_.timing.retryDelay;
    // Answers every command it holds with no reply.
    redisAsyncFree(ac);
}

void AsyncRedis::onConnect(const redisAsyncContext* ac, int status) {
    auto* n = static_cast<Node*>(ac->data);
    if (!n || n->ctx != ac) return;
    if (status == REDIS_OK) {
        n->connected = true;
        if (n->owner->options_.health) n->owner->options_.health->reached(n->address);
        if (n->down) serverLog("redis " + n->address + " is reachable again");
        n->down = false;
        return;
    }
    // hiredis frees the context after this; its commands get no reply.
    const std::string why = ac->errstr;
    n->ctx = nullptr;
    if (!n->down) serverLog("redis " + n->address + " is unavailable: " + why);
    n->down = true;
    n->downSince = Clock::now();
    n->downWhy = "redis " + n->address + ": " + why;
    n->retryAt = Clock::now() + n->owner->options_.timing.retryDelay;
}

void AsyncRedis::onDisconnect(const redisAsyncContext* ac, int status) {
    auto* n = static_cast<Node*>(ac->data);
    if (!n || n->ctx != ac) return;
    n->ctx = nullptr;
    n->connected = false;
    if (status != REDIS_OK) {
        const std::string why = ac->errstr;
        if (!n->down) serverLog("redis " + n->address + " is unavailable: " + why);
        n->down = true;
        n->downSince = Clock::now();
        n->downWhy = "redis " + n->address + ": " + why;
        // A node that was serving and dropped (a restart) is tried again at once.
        n->retryAt = Clock::now();
    }
}

void AsyncRedis::onScriptLoaded(redisAsyncContext*, void* reply, void* privdata) {
    auto* r = static_cast<redisReply*>(reply);
    if (r && r->type == REDIS_REPLY_STRING)
        static_cast<RedisScript*>(privdata)->setSha1(std::string(r->str, r->len));
}

void AsyncRedis::onTick(int, short, void* arg) {
    static_cast<AsyncRedis*>(arg)->tick();
}

void AsyncRedis::tick() {
    const auto now = Clock::now();
    for (auto& [address, n] : nodes_) {
        if (!n->ctx) continue;
        if (!n->connected && now - n->connectingSince > options_.timing.connectTimeout) {
            dropConnection(*n, "connection timed out");
        } else if (!n->inflight.empty() &&
                   now - n->inflight.front()->sentAt > options_.timing.commandTimeout) {
            dropConnection(*n, "no answer in time");
        }
    }
}

void AsyncRedis::run(std::string_view hashTag, AsyncCall call, Done done) {
    auto op = std::make_unique<Op>();
    op->tag = std::string(hashTag);
    op->call = std::move(call);
    op->done = std::move(done);
    send(std::move(op));
}

void AsyncRedis::send(std::unique_ptr<Op> op) {
    if (closed_) return finish(std::move(op), unavailable("service stopping"));
    Node* n = op->asking ? &node(op->askTarget) : routeFor(op->tag);
    if (!n) return finish(std::move(op), unavailable("no redis configured"));
    if (!connect(*n)) return finish(std::move(op), unavailable(n->downWhy));
    if (op->call.waitReplicas > 0 && Clock::now() < n->unconfirmedUntil)
        return finish(std::move(op),
                      unavailable("redis " + n->address + ": no replica confirms writes"));

    // ASKING, the command, WAIT: one batch on one connection, answered in order.
    std::vector<std::vector<std::string>> batch;
    if (op->asking) batch.push_back({"ASKING"});
    op->mainIndex = static_cast<int>(batch.size());
    std::vector<std::string> main;
    const auto& args = op->call.args;
    if (op->call.script) {
        std::string sha = op->evalSource ? std::string() : op->call.script->sha1();
        main.reserve(args.size() + 2);
        main.push_back(sha.empty() ? "EVAL" : "EVALSHA");
        main.push_back(sha.empty() ? op->call.script->source() : sha);
        main.insert(main.end(), args.begin(), args.end());
        batch.push_back(std::move(main));
    } else {
        batch.push_back(args);
    }
    if (op->call.waitReplicas > 0) {
        batch.push_back({"WAIT", std::to_string(op->call.waitReplicas),
                         std::to_string(options_.timing.commandTimeout.count() / 4)});
    }

    op->node = n;
    op->expected = 0;
    op->got = 0;
    op->failed = false;
    op->replies.clear();
    op->replies.resize(batch.size());
    op->sentAt = Clock::now();
    Op* raw = op.release();
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& command : batch) {
        argv.clear();
        lens.clear();
        for (const auto& a : command) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        if (redisAsyncCommandArgv(n->ctx, &AsyncRedis::onReply, raw, static_cast<int>(argv.size()),
                                  argv.data(), lens.data()) != REDIS_OK) {
            raw->failed = true;
            raw->why = "redis " + n->address + ": cannot send";
            break;
        }
        ++raw->expected;
    }
    if (raw->expected == 0) return finish(std::unique_ptr<Op>(raw), unavailable(raw->why));
    n->inflight.push_back(raw);
}

void AsyncRedis::onReply(redisAsyncContext* ac, void* reply, void* privdata) {
    auto* op = static_cast<Op*>(privdata);
    const int index = op->got++;
    if (!reply) {
        op->failed = true;
        if (op->why.empty()) op->why = std::string("redis: ") + (ac->err ? ac->errstr : "gone");
    } else if (index < static_cast<int>(op->replies.size())) {
        op->replies[index] = convertReply(static_cast<redisReply*>(reply));
    }
    if (op->got == op->expected) op->node->owner->complete(op);
}

void AsyncRedis::complete(Op* raw) {
    std::unique_ptr<Op> op(raw);
    Node& n = *op->node;
    auto it = std::find(n.inflight.begin(), n.inflight.end(), raw);
    if (it != n.inflight.end()) n.inflight.erase(it);

    if (op->failed || op->got < static_cast<int>(op->replies.size())) {
        // A cluster node that went away: start from any node again, which redirects.
        for (auto r = routes_.begin(); r != routes_.end();) {
            r = r->second == n.address ? routes_.erase(r) : std::next(r);
        }
        auto result = unavailable(op->why.empty() ? "redis: no reply" : op->why);
        return finish(std::move(op), std::move(result));
    }
    RedisReply& main = op->replies[op->mainIndex];
    if (main.errorIs("MOVED") || main.errorIs("ASK")) {
        if (closed_ || ++op->hops > kMaxHops) {
            auto result = unavailable("too many cluster redirects for {" + op->tag + "}");
            return finish(std::move(op), std::move(result));
        }
        const bool ask = main.errorIs("ASK");
        const std::string target = redirectTarget(main.str, n.address);
        node(target);
        // MOVED changes the slot's owner; ASK sends this one command there.
        if (ask)
            op->askTarget = target;
        else
            routes_[op->tag] = target;
        op->asking = ask;
        return send(std::move(op));
    }
    op->asking = false;
    if (op->call.script && main.errorIs("NOSCRIPT") && !op->evalSource) {
        op->evalSource = true;
        return send(std::move(op));
    }
    if (transientRedisError(main))
        return finish(std::move(op), unavailable("redis " + n.address + ": " + main.str));
    if (op->call.waitReplicas > 0 && !main.isError()) {
        const RedisReply& wait = op->replies.back();
        if (wait.type != RedisReply::Type::Integer || wait.integer < op->call.waitReplicas) {
            if (!n.unconfirmed)
                serverLog("redis " + n.address +
                          ": writes are not confirmed by a replica; submissions answer 503");
            n.unconfirmed = true;
            n.unconfirmedUntil =
                Clock::now() + std::max(options_.timing.retryDelay, std::chrono::milliseconds(200));
            auto result = unavailable("redis " + n.address + ": the write was not confirmed by " +
                                      std::to_string(op->call.waitReplicas) + " replica(s)");
            return finish(std::move(op), std::move(result));
        }
    }
    if (op->call.waitReplicas > 0 && n.unconfirmed) {
        n.unconfirmed = false;
        serverLog("redis " + n.address + ": writes are confirmed by a replica again");
    }
    RedisResult r;
    r.status = RedisResult::Status::Ok;
    r.reply = std::move(main);
    finish(std::move(op), std::move(r));
}

void AsyncRedis::finish(std::unique_ptr<Op> op, RedisResult result) {
    Done done = std::move(op->done);
    op.reset();
    if (done) done(std::move(result));
}

}  // namespace leaderboard
