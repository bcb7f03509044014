#include "server/LeaderboardServer.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>
#include <event2/thread.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "server/AsyncRedis.h"
#include "server/LeaderboardProtocol.h"
#include "server/ServerLog.h"

namespace leaderboard {

namespace {

using Worker = LeaderboardServer::Worker;

/// What one accepted connection carries besides libevent's own state: its request deadline
/// and its place in the connection caps.
struct Conn {
    Worker* worker = nullptr;
    bufferevent* bev = nullptr;
    evhttp_connection* evcon = nullptr;
    event* deadline = nullptr;
    evbuffer_cb_entry* inputWatch = nullptr;
    std::string address;
    bool counted = false;
    bool answering = false;  ///< its request has arrived and is being answered
    bool armed = false;      ///< the deadline runs
};

timeval toTimeval(double seconds) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
    return tv;
}

const char* reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 503:
            return "Service Unavailable";
        default:
            return status < 500 ? "Bad Request" : "Internal Server Error";
    }
}

std::string boardList() {
    std::string out;
    for (const auto& b : kBoards) {
        if (!out.empty()) out += ", ";
        out += b.name;
    }
    return out;
}

/// The path segment with its %XX escapes decoded; false when an escape is malformed.
bool percentDecode(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size()) return false;
        auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

/// The value of `key` in a query string; nullopt when it is not there.
std::optional<std::string> queryValue(const char* query, std::string_view key) {
    if (!query) return std::nullopt;
    std::string_view rest(query);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) != key) continue;
        std::string value;
        if (eq != std::string_view::npos && !percentDecode(pair.substr(eq + 1), value))
            return std::string("\x01");  // never a number
        return value;
    }
    return std::nullopt;
}

/// A refusal written straight to the socket, for connections libevent holds no request of
/// ours on; then the sending side is ended.
void answerRaw(int fd, int status, const std::string& text) {
    const std::string body = errorJson(text).dump();
    const std::string answer =
        "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nCache-Control: no-store\r\nConnection: close\r\n" +
        (status == 503 ? "Retry-After: 1\r\n" : "") + "\r\n" + body;
    // Best effort and never blocking: the answer fits any socket's send buffer.
    [[maybe_unused]] auto n = send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(fd, SHUT_WR);
}

std::string rankJson(const SubmitResponse& r) {
    // {"rank":R,"score":S}, as the JSON library writes it, without building a tree.
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "{\"rank\":%lld,\"score\":%lld}",
                                static_cast<long long>(r.rank), static_cast<long long>(r.score));
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

struct LeaderboardServer::Worker {
    LeaderboardServer* server = nullptr;
    event_base* base = nullptr;
    evhttp* http = nullptr;
    event* stopEvent = nullptr;
    std::unique_ptr<AsyncRedis> redis;
    std::unordered_map<evhttp_connection*, Conn*> conns;
    std::thread thread;

    void armDeadline(Conn* c) {
        const timeval tv = toTimeval(server->options_.requestSeconds);
        evtimer_add(c->deadline, &tv);
        c->armed = true;
    }
    void disarmDeadline(Conn* c) {
        if (!c->armed) return;
        evtimer_del(c->deadline);
        c->armed = false;
    }
    Conn* connOf(evhttp_request* req) {
        evhttp_connection* evcon = evhttp_request_get_connection(req);
        if (!evcon) return nullptr;
        auto it = conns.find(evcon);
        return it == conns.end() ? nullptr : it->second;
    }

    void reply(evhttp_request* req, int status, const std::string& body,
               const char* extraName = nullptr, const std::string& extraValue = {}) {
        evkeyvalq* headers = evhttp_request_get_output_headers(req);
        evhttp_add_header(headers, "Content-Type", "application/json");
        evhttp_add_header(headers, "Cache-Control", "no-store");
        if (extraName) evhttp_add_header(headers, extraName, extraValue.c_str());
        evbuffer_add(evhttp_request_get_output_buffer(req), body.data(), body.size());
        // The connection may be closed and freed inside the send: done with it first.
        evhttp_connection* evcon = evhttp_request_get_connection(req);
        if (Conn* c = connOf(req)) c->answering = false;
        evhttp_send_reply(req, status, reasonOf(status), nullptr);
        if (evcon) flushNow(evcon);
    }
    /// The library writes an answer once the loop finds the socket writable, a turn later and
    /// two epoll changes per answer. Written here instead, its "sent" handling runs at once.
    static void flushNow(evhttp_connection* evcon) {
        bufferevent* bev = evhttp_connection_get_bufferevent(evcon);
        evbuffer* out = bufferevent_get_output(bev);
        if (evbuffer_get_length(out) == 0) return;
        if (evbuffer_write(out, bufferevent_getfd(bev)) < 0) return;  // the loop will report it
        // May free the connection (an answer with "Connection: close").
        if (evbuffer_get_length(out) == 0) bufferevent_trigger(bev, EV_WRITE, 0);
    }
    void replyError(evhttp_request* req, int status, const std::string& text) {
        reply(req, status, errorJson(text).dump());
    }
    template <class T>
    void replyStoreFailure(evhttp_request* req, const Stored<T>& stored, const char* what) {
        if (stored.code == StoreCode::Unavailable) {
            return reply(req, 503,
                         errorJson("leaderboard storage is unavailable, try again later").dump(),
                         "Retry-After", "1");
        }
        serverLog(std::string(what) + " failed: " + stored.why);
        replyError(req, 500, "internal error");
    }

    void handle(evhttp_request* req);
    void submit(evhttp_request* req, const std::string& board, BoardKind kind);
    void top(evhttp_request* req, const std::string& board);
    void player(evhttp_request* req, const std::string& board, const std::string& id);
};

namespace {

void onStop(evutil_socket_t, short, void* arg) {
    event_base_loopbreak(static_cast<Worker*>(arg)->base);
}

void onDeadline(evutil_socket_t, short, void* arg) {
    auto* c = static_cast<Conn*>(arg);
    c->armed = false;
    if (c->answering) return;
    answerRaw(bufferevent_getfd(c->bev), 408, "the request did not arrive in time");
    // Calls onClose, which frees `c`.
    evhttp_connection_free(c->evcon);
}

/// The first byte of a request on a kept-alive connection starts its deadline.
void onInput(evbuffer*, const evbuffer_cb_info* info, void* arg) {
    auto* c = static_cast<Conn*>(arg);
    if (info->n_added > 0 && !c->answering && !c->armed) c->worker->armDeadline(c);
}

void onClose(evhttp_connection* evcon, void* arg) {
    auto* c = static_cast<Conn*>(arg);
    Worker* w = c->worker;
    w->conns.erase(evcon);
    if (c->inputWatch) evbuffer_remove_cb_entry(bufferevent_get_input(c->bev), c->inputWatch);
    if (c->deadline) event_free(c->deadline);
    if (c->counted) w->server->release(c->address);
    evhttp_connection_set_closecb(evcon, nullptr, nullptr);
    delete c;
}

/// Right after the accept, once libevent has set the connection up: count it against the caps,
/// or refuse it, and start its deadline.
void adopt(evutil_socket_t, short, void* arg) {
    auto* c = static_cast<Conn*>(arg);
    bufferevent_data_cb readCb = nullptr, writeCb = nullptr;
    bufferevent_event_cb eventCb = nullptr;
    void* cbArg = nullptr;
    bufferevent_getcb(c->bev, &readCb, &writeCb, &eventCb, &cbArg);
    if (!eventCb || !cbArg) {
        // Already gone (the client closed at once): ours is the last reference.
        bufferevent_decref(c->bev);
        delete c;
        return;
    }
    bufferevent_decref(c->bev);
    c->evcon = static_cast<evhttp_connection*>(cbArg);
    evhttp_connection_set_closecb(c->evcon, onClose, c);
    char* address = nullptr;
    ev_uint16_t port = 0;
    evhttp_connection_get_peer(c->evcon, &address, &port);
    c->address = address ? address : "";
    Worker* w = c->worker;
    if (!w->server->admit(c->address)) {
        answerRaw(bufferevent_getfd(c->bev), 503, "too many connections, try again later");
        evhttp_connection_free(c->evcon);
        return;
    }
    c->counted = true;
    w->conns[c->evcon] = c;
    c->deadline = evtimer_new(w->base, onDeadline, c);
    c->inputWatch = evbuffer_add_cb(bufferevent_get_input(c->bev), onInput, c);
    w->armDeadline(c);
}

bufferevent* newConnection(event_base* base, void* arg) {
    auto* c = new Conn;
    c->worker = static_cast<Worker*>(arg);
    c->bev = bufferevent_socket_new(base, -1, BEV_OPT_CLOSE_ON_FREE);
    // Held until adopt() runs, so that a connection closed before then is not freed under it.
    bufferevent_incref(c->bev);
    const timeval now{0, 0};
    event_base_once(base, -1, EV_TIMEOUT, adopt, c, &now);
    return c->bev;
}

void onRequest(evhttp_request* req, void* arg) {
    static_cast<Worker*>(arg)->handle(req);
}

}  // namespace

void LeaderboardServer::Worker::handle(evhttp_request* req) {
    if (Conn* c = connOf(req)) {
        c->answering = true;
        disarmDeadline(c);
    }
    const evhttp_cmd_type method = evhttp_request_get_command(req);
    const evhttp_uri* uri = evhttp_request_get_evhttp_uri(req);
    const char* rawPath = uri ? evhttp_uri_get_path(uri) : nullptr;
    std::string_view path = rawPath ? rawPath : "";
    constexpr std::string_view prefix = "/v1/boards/";
    std::vector<std::string> parts;
    if (path.substr(0, prefix.size()) == prefix) {
        std::string_view rest = path.substr(prefix.size());
        for (;;) {
            const auto slash = rest.find('/');
            std::string part;
            if (!percentDecode(rest.substr(0, slash), part))
                return replyError(req, 400, "bad request");
            parts.push_back(std::move(part));
            if (slash == std::string_view::npos) break;
            rest = rest.substr(slash + 1);
        }
    }
    for (const auto& p : parts) {
        if (p.empty()) parts.clear();
    }
    enum class Route { None, Scores, Top, Player } route = Route::None;
    if (parts.size() == 2 && parts[1] == "scores") route = Route::Scores;
    if (parts.size() == 2 && parts[1] == "top") route = Route::Top;
    if (parts.size() == 3 && parts[1] == "players") route = Route::Player;
    if (route == Route::None) return replyError(req, 404, "no such resource");

    const bool get = method == EVHTTP_REQ_GET || method == EVHTTP_REQ_HEAD;
    const bool post = method == EVHTTP_REQ_POST;
    // The right path with the wrong method says so, rather than "no such resource".
    if (route == Route::Scores && !post)
        return reply(req, 405, errorJson("method not allowed; use POST").dump(), "Allow", "POST");
    if (route != Route::Scores && !get)
        return reply(req, 405, errorJson("method not allowed; use GET").dump(), "Allow", "GET");

    const std::string& board = parts[0];
    auto kind = boardKind(board);
    if (!kind) return replyError(req, 404, "unknown board; the boards are " + boardList());
    switch (route) {
        case Route::Scores:
            return submit(req, board, *kind);
        case Route::Top:
            return top(req, board);
        case Route::Player:
            return player(req, board, parts[2]);
        case Route::None:
            break;
    }
}

void LeaderboardServer::Worker::submit(evhttp_request* req, const std::string& board,
                                       BoardKind kind) {
    evbuffer* in = evhttp_request_get_input_buffer(req);
    const size_t length = evbuffer_get_length(in);
    if (length > kMaxBodyBytes) return replyError(req, 413, "body too large (at most 1024 bytes)");
    std::string_view body(reinterpret_cast<const char*>(evbuffer_pullup(in, -1)), length);
    ScoreProblem problem;
    auto submission = parseSubmitRequest(body, kind, problem);
    if (!submission) return replyError(req, problem.status, problem.text);
    int retryAfter = 0;
    if (!server->limiter_.allow(submission->player, retryAfter)) {
        serverLog("rate limit: " + redactPlayer(submission->player));
        return reply(
            req, 429,
            errorJson("too many submissions, try again in " + std::to_string(retryAfter) + " s")
                .dump(),
            "Retry-After", std::to_string(retryAfter));
    }
    AsyncCall call = BoardStore::submitCall(board, submission->player, submission->score);
    call.waitReplicas = server->options_.waitReplicas;
    redis->run(board, std::move(call), [this, req, board](RedisResult r) {
        auto stored = BoardStore::submitAnswer(r, board);
        if (stored.code != StoreCode::Ok) return replyStoreFailure(req, stored, "submission");
        reply(req, 200, rankJson(stored.value));
    });
}

void LeaderboardServer::Worker::top(evhttp_request* req, const std::string& board) {
    int n = kDefaultTop;
    const evhttp_uri* uri = evhttp_request_get_evhttp_uri(req);
    if (auto text = queryValue(uri ? evhttp_uri_get_query(uri) : nullptr, "n")) {
        auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
        if (text->empty() || ec != std::errc() || end != text->data() + text->size() || n < 1 ||
            n > kMaxTop) {
            return replyError(req, 400, "n must be a whole number from 1 to 100");
        }
    }
    redis->run(board, BoardStore::topCall(board, n), [this, req, board](RedisResult r) {
        auto stored = BoardStore::topAnswer(r, board);
        if (stored.code != StoreCode::Ok) return replyStoreFailure(req, stored, "top read");
        reply(req, 200, toJson(stored.value).dump());
    });
}

void LeaderboardServer::Worker::player(evhttp_request* req, const std::string& board,
                                       const std::string& id) {
    if (!validPlayerId(id)) {
        return replyError(req, 400, "player id must be 1 to 128 characters of A-Z a-z 0-9 . _ -");
    }
    redis->run(board, BoardStore::playerCall(board, id), [this, req, board](RedisResult r) {
        auto stored = BoardStore::playerAnswer(r, board);
        if (stored.code == StoreCode::NotFound)
            return replyError(req, 404, "this player has no score on this board");
        if (stored.code != StoreCode::Ok) return replyStoreFailure(req, stored, "rank read");
        reply(req, 200, rankJson(stored.value));
    });
}

LeaderboardServer::LeaderboardServer(BoardStore& store, ServerOptions options)
    : store_(store),
      options_(std::move(options)),
      limiter_(options_.ratePerMinute, options_.rateBurst) {
    // Loops are stopped from other threads (a signal, a test).
    static std::once_flag threading;
    std::call_once(threading, [] { evthread_use_pthreads(); });
    if (options_.redisSeeds.empty()) options_.redisSeeds = {store_.redis().seedAddress()};
}

LeaderboardServer::~LeaderboardServer() {
    stop();
    freeWorkers();
}

bool LeaderboardServer::admit(const std::string& address) {
    std::lock_guard lock(mutex_);
    int& held = perAddress_[address];
    const bool addressFull = held >= std::max(1, options_.maxConnectionsPerAddress);
    const bool allFull = total_ >= std::max(1, options_.maxConnections);
    if (addressFull || allFull) {
        const std::string key = allFull ? "*" : address;
        if (capped_.insert(key).second) {
            serverLog(allFull ? "connection cap reached: refusing new connections"
                              : "connection cap reached for " + address);
        }
        if (held == 0) perAddress_.erase(address);
        return false;
    }
    ++held;
    ++total_;
    return true;
}

void LeaderboardServer::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    --total_;
    capped_.erase("*");
    auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
    capped_.erase(address);
}

namespace {

/// A listening socket on `host:port` that other sockets (of this process or another) may share.
int listenOn(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "cannot listen on " + host + ": unknown address";
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) break;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        error = "cannot listen on " + host + (port ? ":" + service : std::string()) + ": " +
                std::strerror(errno);
    }
    return fd;
}

int boundPort(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

}  // namespace

bool LeaderboardServer::bind(std::string& error) {
    freeWorkers();
    int port = options_.port;
    AsyncRedis::Options redisOptions;
    redisOptions.seeds = options_.redisSeeds;
    redisOptions.timing = store_.redis().options();
    redisOptions.scripts = BoardStore::scripts();
    redisOptions.health = &health_;
    const int count = std::max(1, options_.threads);
    for (int i = 0; i < count; ++i) {
        const int fd = listenOn(options_.bind, port, error);
        if (fd < 0) {
            freeWorkers();
            return false;
        }
        if (port == 0) port = boundPort(fd);
        auto w = std::make_unique<Worker>();
        w->server = this;
        // No epoll changelist: it defers a closed socket's epoll_ctl to the next loop turn,
        // when its number may already belong to a socket or pipe another thread just opened.
        w->base = event_base_new();
        w->http = evhttp_new(w->base);
        if (!w->base || !w->http || !evhttp_accept_socket_with_handle(w->http, fd)) {
            close(fd);
            error = "cannot set up the HTTP loop";
            workers_.push_back(std::move(w));
            freeWorkers();
            return false;
        }
        evhttp_set_gencb(w->http, onRequest, w.get());
        evhttp_set_bevcb(w->http, newConnection, w.get());
        const timeval idle = toTimeval(options_.idleSeconds);
        evhttp_set_timeout_tv(w->http, &idle);
        evhttp_set_max_headers_size(w->http, 16 * 1024);
        // Larger bodies than ours are answered 413 in JSON by the route; far larger ones by
        // the library itself, without reading them.
        evhttp_set_max_body_size(w->http, 64 * 1024);
        evhttp_set_allowed_methods(w->http, EVHTTP_REQ_GET | EVHTTP_REQ_POST | EVHTTP_REQ_HEAD |
                                                EVHTTP_REQ_PUT | EVHTTP_REQ_DELETE |
                                                EVHTTP_REQ_PATCH | EVHTTP_REQ_OPTIONS);
        w->stopEvent = event_new(w->base, -1, 0, onStop, w.get());
        w->redis = std::make_unique<AsyncRedis>(w->base, redisOptions);
        workers_.push_back(std::move(w));
    }
    port_ = port;
    return true;
}

void LeaderboardServer::run() {
    if (workers_.empty()) return;
    for (size_t i = 1; i < workers_.size(); ++i) {
        Worker* w = workers_[i].get();
        w->thread = std::thread([w] { event_base_dispatch(w->base); });
    }
    event_base_dispatch(workers_[0]->base);
    for (size_t i = 1; i < workers_.size(); ++i) {
        if (workers_[i]->thread.joinable()) workers_[i]->thread.join();
    }
}

void LeaderboardServer::start() {
    thread_ = std::thread([this] { run(); });
}

void LeaderboardServer::stop() {
    // An activated event runs even when its loop has not started yet.
    for (auto& w : workers_) {
        if (w->stopEvent) event_active(w->stopEvent, EV_READ, 0);
    }
    if (thread_.joinable()) thread_.join();
}

void LeaderboardServer::freeWorkers() {
    for (auto& w : workers_) {
        if (w->thread.joinable()) w->thread.join();
        // Pending requests are answered (503) before their connections go.
        if (w->redis) w->redis->close();
        if (w->http) evhttp_free(w->http);
        w->redis.reset();
        if (w->stopEvent) event_free(w->stopEvent);
        if (w->base) event_base_free(w->base);
    }
    workers_.clear();
}

}  // namespace leaderboard
