#include "services/LeaderboardClient.h"

#include <algorithm>

#include "engine/Log.h"

namespace services {

namespace {
// A failed request becomes a null value and malformed JSON a discarded one, so the converters have
// to turn both into an empty optional; the failure branches below depend on that.
nlohmann::json parse(const platform::HttpResponse& r) {
    if (!r.ok()) return nlohmann::json();
    return nlohmann::json::parse(r.body, nullptr, /*allow_exceptions=*/false);
}
// The server's address is an account value: the log names only the operation.
void logFailure(const char* what, const platform::HttpResponse& r) {
    engine::logLine("leaderboard: " + std::string(what) + " failed (" +
                    (r.error.empty() ? "status " + std::to_string(r.status) : r.error) + ")");
}
}  // namespace

// Trailing slashes go because each path starts with its own: a server given with two at its end
// still gets a single slash before "v1".
HttpLeaderboardClient::HttpLeaderboardClient(std::string server,
                                             std::shared_ptr<platform::IHttpClient> http,
                                             std::shared_ptr<engine::MainThreadQueue> queue,
                                             int timeoutMillis)
    : server_(std::move(server)),
      queue_(std::move(queue)),
      timeoutMillis_(timeoutMillis),
      worker_(std::move(http)) {
    while (!server_.empty() && server_.back() == '/') server_.pop_back();
}

void HttpLeaderboardClient::send(platform::HttpRequest request,
                                 std::function<void(platform::HttpResponse)> done) {
    // Overwrites whatever the request carried, so one time-out and one size limit hold for all
    // three operations.
    request.timeoutMillis = timeoutMillis_;
    request.maxResponseBytes = 64 * 1024;
    request.headers.push_back("Content-Type: application/json");
    worker_.send(std::move(request), queue_, std::move(done));
}

void HttpLeaderboardClient::signIn(const std::string& player, std::function<void(bool)> done) {
    if (!leaderboard::validPlayerId(player)) {
        if (done) done(false);
        return;
    }
    // The service keeps no accounts: the player is in once it answers for them, a rank or
    // its own "no score here yet" (a 404 with the protocol's error object).
    platform::HttpRequest req;
    req.url = server_ + "/v1/boards/classic-score/players/" + player;
    send(std::move(req), [done](platform::HttpResponse r) {
        bool in = false;
        if (r.ok()) {
            in = leaderboard::submitResponseFromJson(parse(r)).has_value();
        } else if (r.status == 404) {
            auto body = nlohmann::json::parse(r.body, nullptr, /*allow_exceptions=*/false);
            in = body.is_object() && body.contains("error");
        }
        if (!in) logFailure("sign-in", r);
        if (done) done(in);
    });
}

void HttpLeaderboardClient::submit(
    const std::string& board, const std::string& player, std::int64_t score,
    std::function<void(std::optional<leaderboard::SubmitResponse>)> done) {
    // A refusal runs `done` at once, inside this call and not through the queue, and logs nothing.
    // The board must pass before it is joined into the URL path, which is done without escaping.
    if (!leaderboard::boardKind(board) || !leaderboard::validPlayerId(player)) {
        if (done) done(std::nullopt);
        return;
    }
    platform::HttpRequest req;
    req.method = "POST";
    req.url = server_ + "/v1/boards/" + board + "/scores";
    req.body = leaderboard::toJson(leaderboard::SubmitRequest{player, score}).dump();
    send(std::move(req), [done](platform::HttpResponse r) {
        auto answer = leaderboard::submitResponseFromJson(parse(r));
        if (!answer) logFailure("submit", r);
        if (done) done(answer);
    });
}

void HttpLeaderboardClient::top(const std::string& board, int n,
                                std::function<void(std::optional<leaderboard::TopResponse>)> done) {
    if (!leaderboard::boardKind(board)) {
        if (done) done(std::nullopt);
        return;
    }
    // Zero or a negative count asks for one entry, and a count above the limit asks for the limit.
    n = std::clamp(n, 1, leaderboard::kMaxTop);
    platform::HttpRequest req;
    req.url = server_ + "/v1/boards/" + board + "/top?n=" + std::to_string(n);
    send(std::move(req), [done](platform::HttpResponse r) {
        auto answer = leaderboard::topResponseFromJson(parse(r));
        if (!answer) logFailure("top", r);
        if (done) done(answer);
    });
}

void HttpLeaderboardClient::rank(
    const std::string& board, const std::string& player,
    std::function<void(std::optional<leaderboard::PlayerResponse>)> done) {
    if (!leaderboard::boardKind(board) || !leaderboard::validPlayerId(player)) {
        if (done) done(std::nullopt);
        return;
    }
    platform::HttpRequest req;
    req.url = server_ + "/v1/boards/" + board + "/players/" + player;
    send(std::move(req), [done](platform::HttpResponse r) {
        // 404: the player has no score there yet, which is not a failure worth a line.
        auto answer = leaderboard::submitResponseFromJson(parse(r));
        // On a 404 the caller gets the same empty result as for a real failure; only the log
        // differs.
        if (!answer && r.status != 404) logFailure("rank", r);
        if (done) done(answer);
    });
}

}  // namespace services
