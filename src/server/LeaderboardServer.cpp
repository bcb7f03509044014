/*
 * Answers the leaderboard routes over HTTP, with accepting connections kept apart from handling
 * requests. The library's accept loop passes each new socket through InlineQueue and GatedHttp to
 * the ConnectionGate; the gate calls back into GatedHttp::serve, which runs the library's request
 * processing over a GateStream. The route handlers check the board, then the input, and only then
 * call the store, and they answer in JSON on success and failure alike. Call bind first, then run
 * or start; stop ends the accept loop before it stops the gate.
 */
#include "server/LeaderboardServer.h"

#include <httplib.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "server/ConnectionGate.h"
#include "server/LeaderboardProtocol.h"
#include "server/ServerLog.h"

namespace leaderboard {

namespace {

void answer(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
    // Another player's submission can change a rank at any moment, so a cached answer could be
    // stale.
    res.set_header("Cache-Control", "no-store");
}

void answerError(httplib::Response& res, int status, const std::string& text) {
    answer(res, status, errorJson(text));
}

std::string boardList() {
    std::string out;
    for (const auto& b : kBoards) {
        if (!out.empty()) out += ", ";
        out += b.name;
    }
    return out;
}

/// The board of the request's first path match, or an error answered.
std::optional<BoardKind> requestBoard(const httplib::Request& req, httplib::Response& res) {
    // Group 0 is the whole path, so the board name is group 1. Names outside kBoards end here with
    // a 404, which means the store calls in the routes see known boards only.
    auto kind = boardKind(req.matches[1].str());
    if (!kind) answerError(res, 404, "unknown board; the boards are " + boardList());
    return kind;
}

/// Answer a store failure: 503 while Redis is away (the client may try again), 500 otherwise.
template <class T>
void answerStoreFailure(httplib::Response& res, const Stored<T>& stored, const char* what) {
    if (stored.code == StoreCode::Unavailable) {
        res.set_header("Retry-After", "1");
        answerError(res, 503, "leaderboard storage is unavailable, try again later");
        return;
    }
    // The store's reason goes to the log, while the client gets a fixed text. Codes other than
    // Unavailable all land here, NotFound included, so a route where that is a normal outcome has
    // to test it first, as the player route does.
    serverLog(std::string(what) + " failed: " + stored.why);
    answerError(res, 500, "internal error");
}

// Texts for refusals that reach the error handler without a body. Unlisted statuses fall back by
// range: 416 gives "request refused", 503 gives "internal error".
const char* statusText(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 404:
            return "no such resource";
        case 405:
            return "method not allowed";
        case 413:
            // The number is kMaxBodyBytes written out, so the two have to change together.
            return "body too large (at most 1024 bytes)";
        case 414:
            return "address too long";
        default:
            return status < 500 ? "request refused" : "internal error";
    }
}

/// Runs each task on the thread that hands it over: the accept loop's "task" only hands the
/// connection to the gate.
class InlineQueue : public httplib::TaskQueue {
  public:
    // The task has finished when enqueue returns, so shutdown has no queue to drain. In turn, a
    // task that blocks holds up the accept loop.
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

/// A connection's bytes as the HTTP layer reads them: first what the gate gathered, then the
/// socket, never past the request's deadline.
class GateStream : public httplib::Stream {
  public:
    using Clock = ConnectionGate::Clock;
    GateStream(int fd, std::string& buffered, Clock::time_point deadline,
               std::chrono::seconds writeTimeout)
        : fd_(fd), buffered_(buffered), deadline_(deadline), writeTimeout_(writeTimeout) {}
    // Removes only what this request consumed. With 500 bytes buffered and 300 read, the other 200
    // stay at the front for the next request on the connection. The string is held by reference,
    // so it must outlive the stream.
    ~GateStream() override { buffered_.erase(0, used_); }

    bool is_readable() const override {
        return used_ < buffered_.size() || waitFor(POLLIN, deadline_);
    }
    // Writing gets its own time budget: an answer may still go out when the request's deadline has
    // nearly passed.
    bool is_writable() const override { return waitFor(POLLOUT, Clock::now() + writeTimeout_); }
    ssize_t read(char* ptr, size_t size) override {
        // Buffered bytes are returned alone, even if fewer than asked for, so a read never waits
        // on the socket while it has something to give. With 100 bytes left and a size of 4096 it
        // answers 100.
        if (used_ < buffered_.size()) {
            const size_t n = std::min(size, buffered_.size() - used_);
            std::memcpy(ptr, buffered_.data() + used_, n);
            used_ += n;
            return static_cast<ssize_t>(n);
        }
        for (;;) {
            if (!waitFor(POLLIN, deadline_)) return -1;
            const ssize_t n = recv(fd_, ptr, size, 0);
            // 0 means the peer closed its side, and is passed on as the end of the stream.
            if (n >= 0) return n;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        }
    }
    ssize_t write(const char* ptr, size_t size) override {
        // One deadline covers the whole write, so a client that drains the socket slowly cannot
        // renew it with each partial send.
        const auto deadline = Clock::now() + writeTimeout_;
        size_t done = 0;
        while (done < size) {
            // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it
            // SIGPIPE would by default end the process.
            const ssize_t n = send(fd_, ptr + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLOUT, deadline))
                continue;
            return -1;
        }
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(getsockname, ip, port);
    }
    socket_t socket() const override { return fd_; }

  private:
    bool waitFor(short what, Clock::time_point until) const {
        for (;;) {
            // The remaining time is worked out again on each pass, so a signal that interrupts
            // poll does not lengthen the wait. Less than a millisecond left rounds down to 0 and
            // counts as expired.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, what, 0};
            const int r = poll(&p, 1, static_cast<int>(left.count()));
            // poll also reports errors and hang-ups this way; the recv or send that follows then
            // finds out which it was.
            if (r > 0) return true;
            if (r == 0 || errno != EINTR) return false;
        }
    }
    void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear();
        port = 0;
        if (get(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
        char host[NI_MAXHOST], serv[NI_MAXSERV];
        // The numeric flags keep this from doing a name lookup, which could block the worker. On
        // failure ip stays empty and port 0.
        if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv,
                        sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(serv);
        }
    }

    int fd_;
    std::string& buffered_;
    size_t used_ = 0;
    Clock::time_point deadline_;
    std::chrono::seconds writeTimeout_;
};

}  // namespace

/// The HTTP layer with its connections handed to the gate at accept, and its request
/// processing run on the gate's workers once a request has fully arrived.
class GatedHttp : public httplib::Server {
  public:
    // Not owned. The LeaderboardServer constructor sets it once the gate exists, since the gate's
    // callback needs this object first.
    ConnectionGate* gate = nullptr;

    // Handles one request and answers whether the connection can serve another. `last` tells the
    // library to close after this answer; `closed` reports that the exchange itself ended the
    // connection.
    bool serve(int fd, std::string& buffered, ConnectionGate::Clock::time_point deadline,
               bool last) {
        GateStream stream(fd, buffered, deadline, std::chrono::seconds(5));
        bool closed = false;
        const bool ok = process_request(stream, last, closed, nullptr);
        return ok && !closed;
    }

    /// The library listens with a backlog of 5: a burst of connections beyond that waits for
    /// the clients' SYN retries (a second and more), however quickly the gate takes them.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

  private:
    // Replaces the library's own serving and closing of an accepted socket. The gate takes the
    // socket over here, so it must not be closed on that path.
    bool process_and_close_socket(socket_t sock) override {
        if (gate)
            gate->admit(sock);
        else
            close(sock);
        return true;
    }
};

LeaderboardServer::LeaderboardServer(BoardStore& store, ServerOptions options)
    : store_(store),
      options_(std::move(options)),
      limiter_(options_.ratePerMinute, options_.rateBurst),
      http_(std::make_unique<GatedHttp>()) {
    // Keep-alive for a game's burst of posts at the end of a game, and for many requests of a
    // busy client; an idle connection waits in the gate, holding no worker.
    GateOptions gate;
    gate.requestSeconds = options_.requestSeconds;
    gate.idleSeconds = 2;
    // Zero or negative settings are raised to 1 for the two connection limits and the worker
    // count.
    gate.maxPerAddress = std::max(1, options_.maxConnectionsPerAddress);
    gate.maxConnections = std::max(1, options_.maxConnections);
    gate.workers = std::max(1, options_.threads);
    gate.maxRequestsPerConnection = 10000;
    // The callback keeps a raw pointer to http_. Members are destroyed in reverse order, so gate_,
    // declared after http_, goes first and the pointer stays valid for it.
    GatedHttp* http = http_.get();
    gate_ = std::make_unique<ConnectionGate>(
        gate,
        [http](int fd, std::string& buffered, ConnectionGate::Clock::time_point deadline,
               bool last) { return http->serve(fd, buffered, deadline, last); },
        [](const std::string& text) { return errorJson(text).dump(); });
    http_->gate = gate_.get();
    // The library takes ownership of the returned queue and deletes it when listening ends.
    http_->new_task_queue = [] { return new InlineQueue; };
    http_->set_payload_max_length(kMaxBodyBytes);
    http_->set_tcp_nodelay(true);
    routes();
}

LeaderboardServer::~LeaderboardServer() {
    stop();
}

void LeaderboardServer::routes() {
    auto& http = *http_;

    http.Post(R"(/v1/boards/([^/]+)/scores)", [this](const httplib::Request& req,
                                                     httplib::Response& res) {
        auto kind = requestBoard(req, res);
        if (!kind) return;
        ScoreProblem problem;
        auto submission = parseSubmitRequest(req.body, *kind, problem);
        if (!submission) return answerError(res, problem.status, problem.text);
        int retryAfter = 0;
        // The limit comes after parsing, so a malformed submission costs no token. At the default
        // 30 per minute a token returns every 2 seconds: after a burst of 12 at once, the 13th is
        // told to retry in 2 s.
        if (!limiter_.allow(submission->player, retryAfter)) {
            serverLog("rate limit: " + redactPlayer(submission->player));
            res.set_header("Retry-After", std::to_string(retryAfter));
            return answerError(
                res, 429,
                "too many submissions, try again in " + std::to_string(retryAfter) + " s");
        }
        auto stored = store_.submit(req.matches[1].str(), submission->player, submission->score);
        if (stored.code != StoreCode::Ok) return answerStoreFailure(res, stored, "submission");
        answer(res, 200, toJson(stored.value));
    });

    http.Get(R"(/v1/boards/([^/]+)/top)",
             [this](const httplib::Request& req, httplib::Response& res) {
                 auto kind = requestBoard(req, res);
                 if (!kind) return;
                 int n = kDefaultTop;
                 if (req.has_param("n")) {
                     std::string text = req.get_param_value("n");
                     // from_chars stops at the first character that does not fit, so "10x" parses
                     // as 10 with `end` before the x. Comparing `end` with the end of the text is
                     // what refuses it.
                     auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
                     if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
                         n < 1 || n > kMaxTop) {
                         return answerError(res, 400, "n must be a whole number from 1 to 100");
                     }
                 }
                 auto stored = store_.top(req.matches[1].str(), n);
                 if (stored.code != StoreCode::Ok)
                     return answerStoreFailure(res, stored, "top read");
                 answer(res, 200, toJson(stored.value));
             });

    http.Get(R"(/v1/boards/([^/]+)/players/([^/]+))",
             [this](const httplib::Request& req, httplib::Response& res) {
                 auto kind = requestBoard(req, res);
                 if (!kind) return;
                 std::string id = req.matches[2].str();
                 if (!validPlayerId(id)) {
                     return answerError(
                         res, 400, "player id must be 1 to 128 characters of A-Z a-z 0-9 . _ -");
                 }
                 auto stored = store_.player(req.matches[1].str(), id);
                 // Tested before the general failure check, which would answer 500 for a player
                 // who simply has no score.
                 if (stored.code == StoreCode::NotFound) {
                     return answerError(res, 404, "this player has no score on this board");
                 }
                 if (stored.code != StoreCode::Ok)
                     return answerStoreFailure(res, stored, "rank read");
                 answer(res, 200, toJson(stored.value));
             });

    // The right path with the wrong method says so, rather than "no such resource".
    auto notAllowed = [](const char* allow) {
        // Only the pointer is captured, so `allow` must be a string literal or otherwise outlive
        // the server.
        return [allow](const httplib::Request&, httplib::Response& res) {
            res.set_header("Allow", allow);
            answerError(res, 405, std::string("method not allowed; use ") + allow);
        };
    };
    http.Get(R"(/v1/boards/([^/]+)/scores)", notAllowed("POST"));
    http.Post(R"(/v1/boards/([^/]+)/(top|players/[^/]+))", notAllowed("GET"));

    // Every refusal of the HTTP layer itself (unknown path, oversized body, ...) in JSON too.
    http.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // A body means a route has already answered, for example the 404 for a player without
            // a score; replacing it would lose the specific text.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            answerError(res, res.status, statusText(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown exception";
            try {
                // Rethrowing is the way to get at the exception's text. Whatever does not derive
                // from std::exception keeps "unknown exception".
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            serverLog("request failed: " + what);
            answerError(res, 500, "internal error");
        });
}

bool LeaderboardServer::bind(std::string& error) {
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.bind);
        if (port_ <= 0) {
            error = "cannot listen on " + options_.bind;
            // Failure may leave a negative value in port_, so it is reset for port() to answer 0.
            port_ = 0;
            return false;
        }
        // Has to follow a successful bind, because svr_sock_ is not a usable socket before that.
        http_->widenBacklog();
        return true;
    }
    if (!http_->bind_to_port(options_.bind, options_.port)) {
        error = "cannot listen on " + options_.bind + ":" + std::to_string(options_.port);
        return false;
    }
    port_ = options_.port;
    http_->widenBacklog();
    return true;
}

void LeaderboardServer::run() {
    http_->listen_after_bind();
    // Set however listening ended, so that start() stops waiting even if the server never came up.
    finished_ = true;
}

void LeaderboardServer::start() {
    finished_ = false;
    thread_ = std::thread([this] { run(); });
    // Requests sent before listen() starts would wait in the backlog anyway; waiting here
    // makes stop() right after start() stop a running server.
    while (!http_->is_running() && !finished_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LeaderboardServer::stop() {
    // Accepting ends first and the thread is joined, so a started server admits no more
    // connections by the time the gate stops. The destructor calls this too, and the joinable
    // check allows for a second call.
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
    // Waiting connections are closed; requests being answered finish first.
    if (gate_) gate_->stop();
}

}  // namespace leaderboard
