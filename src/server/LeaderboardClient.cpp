/*
 * Sends each call as one HTTP request and turns the reply into a ClientResult. submit, top and
 * player build the path with boardPath, go through the shared http_ connection and hand the raw
 * result to read, together with the protocol's parser for that answer. Failures come back as an
 * error text without a value: status 0 when no reply came, the HTTP status otherwise.
 */
#include "server/LeaderboardClient.h"

#include <httplib.h>

namespace leaderboard {

namespace {

template <class T, class Parse>
ClientResult<T> read(const httplib::Result& result, Parse parse) {
    ClientResult<T> out;
    if (!result) {
        out.error = "no answer: " + httplib::to_string(result.error());
        return out;
    }
    out.status = result->status;
    // With exceptions off, a body that is not JSON becomes a discarded value. That is not an
    // object, so a 200 ends as "malformed answer" and a 502 with an HTML page as "HTTP 502".
    auto body = nlohmann::json::parse(result->body, nullptr, /*allow_exceptions=*/false);
    if (out.status == 200) {
        out.value = parse(body);
        if (!out.value) out.error = "malformed answer";
        return out;
    }
    if (body.is_object() && body.contains("error") && body["error"].is_string()) {
        out.error = body["error"].get<std::string>();
    } else {
        out.error = "HTTP " + std::to_string(out.status);
    }
    return out;
}

std::string boardPath(std::string_view board) {
    return "/v1/boards/" + std::string(board);
}

}  // namespace

LeaderboardClient::LeaderboardClient(const std::string& host, int port,
                                     std::chrono::milliseconds timeout)
    : http_(std::make_unique<httplib::Client>(host, port)) {
    http_->set_keep_alive(true);
    http_->set_tcp_nodelay(true);
    http_->set_connection_timeout(timeout);
    http_->set_read_timeout(timeout);
    http_->set_write_timeout(timeout);
}

// Defined here because the header only forward-declares httplib::Client, and unique_ptr needs the
// complete type to delete it.
LeaderboardClient::~LeaderboardClient() = default;

ClientResult<SubmitResponse> LeaderboardClient::submit(std::string_view board,
                                                       const std::string& player,
                                                       std::int64_t score) {
    auto body = toJson(SubmitRequest{player, score}).dump();
    auto r = http_->Post((boardPath(board) + "/scores").c_str(), body, "application/json");
    return read<SubmitResponse>(r, submitResponseFromJson);
}

ClientResult<TopResponse> LeaderboardClient::top(std::string_view board, int n) {
    auto r = http_->Get((boardPath(board) + "/top?n=" + std::to_string(n)).c_str());
    return read<TopResponse>(r, topResponseFromJson);
}

ClientResult<PlayerResponse> LeaderboardClient::player(std::string_view board,
                                                       const std::string& player) {
    // Valid ids need no escaping in a path; others are sent as they are and refused.
    auto r = http_->Get((boardPath(board) + "/players/" + player).c_str());
    return read<PlayerResponse>(r, submitResponseFromJson);
}

}  // namespace leaderboard
