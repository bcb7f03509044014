#pragma once
// The leaderboard protocol: JSON over HTTP, shared by the game's client and the
// `zorbly-leaderboard` service, so both sides read and write the same shapes.
//
//   POST /v1/boards/{board}/scores   {"player": ID, "score": N}  ->  {"rank": R, "score": BEST}
//   GET  /v1/boards/{board}/top?n=N                               ->  {"entries": [{"rank",
//                                                                       "player", "score"}, ...]}
//   GET  /v1/boards/{board}/players/{ID}                          ->  {"rank", "score"} or 404
//
// Rank 1 is the top. Errors answer 4xx or 5xx with {"error": TEXT}. Scores are whole numbers
// from 0 to 2^63 - 1 and travel as exact JSON integers.
//
// Header only (nlohmann-json), so the game can use it without linking the service.
#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace leaderboard {

/// What a board holds, which decides the scores it accepts.
enum class BoardKind {
    Score,     ///< a final score: any whole number 0 .. 2^63 - 1
    Number,    ///< a block number: a power of two 1 .. 2^62, or 2^63 - 1 for anything larger
    Exponent,  ///< the base-2 logarithm of a block number: 0 .. 1023
};

struct BoardInfo {
    std::string_view name;
    BoardKind kind;
};

inline constexpr std::array<BoardInfo, 6> kBoards{{
    {"classic-score", BoardKind::Score},
    {"classic-number", BoardKind::Number},
    {"classic-exponent", BoardKind::Exponent},
    {"time-score", BoardKind::Score},
    {"time-number", BoardKind::Number},
    {"time-exponent", BoardKind::Exponent},
}};

inline constexpr std::int64_t kMaxScore = std::numeric_limits<std::int64_t>::max();
/// A block number is a double, so its exponent stays below 1024 (log2 of the largest double
/// is 1023.99...), whatever the game's own cap on blocks is.
inline constexpr std::int64_t kMaxExponent = 1023;
/// The most entries one top read answers.
inline constexpr int kMaxTop = 100;
inline constexpr int kDefaultTop = 10;
/// Player ids are anonymous account ids: 1..128 of [A-Za-z0-9._-], safe in a URL path as
/// they stand.
inline constexpr std::size_t kMaxPlayerIdLength = 128;
/// The largest submission body accepted; a real one is well under 200 bytes.
inline constexpr std::size_t kMaxBodyBytes = 1024;

inline std::optional<BoardKind> boardKind(std::string_view name) {
    for (const auto& board : kBoards) {
        if (board.name == name) return board.kind;
    }
    return std::nullopt;
}

inline bool validPlayerId(std::string_view id) {
    if (id.empty() || id.size() > kMaxPlayerIdLength) return false;
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

/// Empty when `score` fits the board, else why not (for the error answer).
inline std::string checkScore(BoardKind kind, std::int64_t score) {
    if (score < 0) return "score must not be negative";
    switch (kind) {
        case BoardKind::Score:
            return {};
        case BoardKind::Number:
            // The game sends 2^63 - 1 for every number from 2^63 up.
            if (score == kMaxScore || (score > 0 && (score & (score - 1)) == 0)) return {};
            return "score on a number board must be a power of two (or 9223372036854775807)";
        case BoardKind::Exponent:
            if (score <= kMaxExponent) return {};
            return "score on an exponent board must be at most " + std::to_string(kMaxExponent);
    }
    return "unknown board kind";
}

/// One submission: the body of POST /v1/boards/{board}/scores.
struct SubmitRequest {
    std::string player;
    std::int64_t score = 0;
};

/// The answer to a submission: the player's rank and best score after it.
struct SubmitResponse {
    std::int64_t rank = 0;
    std::int64_t score = 0;
};

/// The answer to GET /v1/boards/{board}/players/{ID}.
using PlayerResponse = SubmitResponse;

struct TopEntry {
    std::int64_t rank = 0;
    std::string player;
    std::int64_t score = 0;
};

struct TopResponse {
    std::vector<TopEntry> entries;
};

inline nlohmann::json toJson(const SubmitRequest& r) {
    return {{"player", r.player}, {"score", r.score}};
}
inline nlohmann::json toJson(const SubmitResponse& r) {
    return {{"rank", r.rank}, {"score", r.score}};
}
inline nlohmann::json toJson(const TopResponse& r) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& e : r.entries) {
        entries.push_back({{"rank", e.rank}, {"player", e.player}, {"score", e.score}});
    }
    return {{"entries", std::move(entries)}};
}
inline nlohmann::json errorJson(const std::string& text) {
    return {{"error", text}};
}

namespace detail {
inline std::optional<std::int64_t> wholeField(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(kMaxScore)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}
}  // namespace detail

/// Reading the answers on the client side; nullopt when the shape is wrong.
inline std::optional<SubmitResponse> submitResponseFromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto rank = detail::wholeField(j, "rank");
    auto score = detail::wholeField(j, "score");
    if (!rank || !score) return std::nullopt;
    return SubmitResponse{*rank, *score};
}

inline std::optional<TopResponse> topResponseFromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto it = j.find("entries");
    if (it == j.end() || !it->is_array()) return std::nullopt;
    TopResponse out;
    for (const auto& e : *it) {
        if (!e.is_object()) return std::nullopt;
        auto rank = detail::wholeField(e, "rank");
        auto score = detail::wholeField(e, "score");
        auto player = e.find("player");
        if (!rank || !score || player == e.end() || !player->is_string()) return std::nullopt;
        out.entries.push_back({*rank, player->get<std::string>(), *score});
    }
    return out;
}

/// Why a score field is unacceptable for `kind`, as the service answers it. The status is 400
/// for a malformed value and 422 for a whole number the board cannot hold.
struct ScoreProblem {
    int status = 0;
    std::string text;
};

/// Parse the submission body. On failure answers the status and text of the error.
inline std::optional<SubmitRequest> parseSubmitRequest(std::string_view body, BoardKind kind,
                                                       ScoreProblem& problem) {
    auto fail = [&](int status, std::string text) {
        problem = {status, std::move(text)};
        return std::nullopt;
    };
    nlohmann::json j = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return fail(400, "body is not valid JSON");
    if (!j.is_object()) return fail(400, "body must be a JSON object");
    auto player = j.find("player");
    if (player == j.end() || !player->is_string()) {
        return fail(400, "\"player\" must be a string");
    }
    auto id = player->get<std::string>();
    if (!validPlayerId(id)) {
        return fail(400, "\"player\" must be 1 to 128 characters of A-Z a-z 0-9 . _ -");
    }
    auto score = j.find("score");
    if (score == j.end()) return fail(400, "\"score\" is missing");
    std::int64_t value = 0;
    if (score->is_number_unsigned()) {
        auto v = score->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(kMaxScore)) {
            return fail(422, "score is above 9223372036854775807");
        }
        value = static_cast<std::int64_t>(v);
    } else if (score->is_number_integer()) {
        value = score->get<std::int64_t>();
    } else if (score->is_number_float()) {
        // Integers too large for 64 bits arrive here as doubles.
        double d = score->get<double>();
        if (d >= 9223372036854775808.0) return fail(422, "score is above 9223372036854775807");
        if (d < 0) return fail(422, "score must not be negative");
        return fail(400, "score must be a whole number, written without fraction or exponent");
    } else {
        return fail(400, "\"score\" must be a whole number");
    }
    if (auto why = checkScore(kind, value); !why.empty()) return fail(422, why);
    return SubmitRequest{std::move(id), value};
}

}  // namespace leaderboard
