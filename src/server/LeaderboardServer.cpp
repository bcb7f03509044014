#include "server/LeaderboardServer.h"

#include <httplib.h>

#include <charconv>

#include "server/LeaderboardProtocol.h"
#include "server/ServerLog.h"

namespace leaderboard {

namespace {

void answer(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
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
    serverLog(std::string(what) + " failed: " + stored.why);
    answerError(res, 500, "internal error");
}

const char* statusText(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 404:
            return "no such resource";
        case 405:
            return "method not allowed";
        case 413:
            return "body too large (at most 1024 bytes)";
        case 414:
            return "address too long";
        default:
            return status < 500 ? "request refused" : "internal error";
    }
}

}  // namespace

LeaderboardServer::LeaderboardServer(BoardStore& store, ServerOptions options)
    : store_(store),
      options_(std::move(options)),
      limiter_(options_.ratePerMinute, options_.rateBurst),
      http_(std::make_unique<httplib::Server>()) {
    const int threads = std::max(1, options_.threads);
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http_->set_payload_max_length(kMaxBodyBytes);
    // Keep-alive for a game's burst of posts at the end of a game, and for many requests of a
    // busy client; an idle connection holds a worker, and stop() waits for it, so not long.
    http_->set_keep_alive_max_count(10000);
    http_->set_keep_alive_timeout(2);
    http_->set_tcp_nodelay(true);
    http_->set_read_timeout(5, 0);
    http_->set_write_timeout(5, 0);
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
                 if (stored.code == StoreCode::NotFound) {
                     return answerError(res, 404, "this player has no score on this board");
                 }
                 if (stored.code != StoreCode::Ok)
                     return answerStoreFailure(res, stored, "rank read");
                 answer(res, 200, toJson(stored.value));
             });

    // The right path with the wrong method says so, rather than "no such resource".
    auto notAllowed = [](const char* allow) {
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
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            answerError(res, res.status, statusText(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown exception";
            try {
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
            port_ = 0;
            return false;
        }
        return true;
    }
    if (!http_->bind_to_port(options_.bind, options_.port)) {
        error = "cannot listen on " + options_.bind + ":" + std::to_string(options_.port);
        return false;
    }
    port_ = options_.port;
    return true;
}

void LeaderboardServer::run() {
    http_->listen_after_bind();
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
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace leaderboard
