/*
 * Keeps the player's bests in the settings and, with a client, exchanges scores and ranks with a
 * server. PostLeaderboard spreads one result over several boards through Post, which converts the
 * value, stores it if it is a new best and then submits it. Ranks from submissions and from
 * RefreshRanks meet in setRank, which fills the cache and updates the record screen. Client
 * callbacks hold a weak pointer to alive_ and test it first, so an answer that outlives the
 * service never touches it.
 */
#include "social/LeaderboardService.h"

#include <cmath>

#include "analytics/AnonymousSignIn.h"
#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "engine/World.h"
#include "framework/GameConfig.h"
#include "framework/MainThreadDispatcher.h"
#include "platform/Clock.h"
#include "platform/DeviceId.h"
#include "platform/SettingsStore.h"
#include "screens/StateManager.h"
#include "screens/StateRecord.h"
#include "social/StateLeaderboard.h"

namespace social {

namespace {
const char* scoreBoard(int mode) {
    return mode == 1 ? "time-score" : "classic-score";
}
std::string bestKey(const std::string& board) {
    return "lb_" + board + "_best";
}
std::string dateKey(const std::string& board) {
    return "lb_" + board + "_date";
}
}  // namespace

std::optional<std::int64_t> boardValue(double value) {
    if (!(value > 0)) return std::nullopt;  // also NaN
    // The limit is 2^63, which a double holds exactly. It is tested before the cast because
    // converting a double beyond the int64 range is undefined.
    if (value >= 9223372036854775808.0) return leaderboard::kMaxScore;
    auto whole = static_cast<std::int64_t>(value);
    // A fraction such as 0.7 passes the first test but truncates to 0, which no board takes.
    if (whole <= 0) return std::nullopt;
    return whole;
}

LeaderboardService::LeaderboardService(std::shared_ptr<services::ILeaderboardClient> client)
    : client_(std::move(client)) {
    // Without a server the ranks are the player's own: first on every board they played.
    for (int mode = 0; mode < 2 && !client_; ++mode)
        if (Best(scoreBoard(mode)).score > 0) ranks_[mode] = 1;
}

// Prefers the sign-in id and falls back to the device id. An empty result means neither is valid,
// and callers then leave the server alone.
std::string LeaderboardService::PlayerId() {
    std::string id = AnonymousSignIn::userID();
    if (!leaderboard::validPlayerId(id)) id = platform::DeviceId::get();
    return leaderboard::validPlayerId(id) ? id : std::string();
}

LocalBest LeaderboardService::Best(const std::string& board) {
    LocalBest best;
    const std::string text = platform::settings().getText(bestKey(board), "");
    try {
        // stoll throws on text without a leading number and on overflow, and both end as 0;
        // "12abc" is read as 12.
        if (!text.empty()) best.score = std::stoll(text);
    } catch (const std::exception&) {
        best.score = 0;  // a damaged value counts as none
    }
    if (best.score < 0) best.score = 0;
    best.date = platform::settings().getText(dateKey(board), "");
    return best;
}

void LeaderboardService::Post(const std::string& board, double value) {
    auto whole = boardValue(value);
    if (!whole) return;
    // Strictly greater: equalling the best keeps the date on which it was first reached.
    if (*whole > Best(board).score) {
        // The date first: a best without a date is shown without one, never the reverse.
        platform::settings().setText(dateKey(board),
                                     platform::formatIsoUtc(platform::nowUnixSeconds()));
        platform::settings().setText(bestKey(board), std::to_string(*whole));
    }
    // Only the two score boards have a rank on the record screen. The number and exponent boards
    // get -1, so their answers leave ranks_ alone.
    const int mode = board == "time-score" ? 1 : board == "classic-score" ? 0 : -1;
    if (!client_) {
        if (mode >= 0) setRank(mode, 1);
        return;
    }
    // Reached for results below the local best too: the server is sent each valid value, not just
    // new records.
    const std::string player = PlayerId();
    if (player.empty()) return;
    std::weak_ptr<bool> alive = alive_;
    client_->submit(board, player, *whole, [this, alive, mode](auto answer) {
        // The alive test must come first, since `this` may already be gone when the answer
        // arrives.
        if (alive.expired() || !answer || mode < 0) return;
        // The rank is clamped before narrowing, so one above INT32_MAX cannot turn negative and be
        // dropped by setRank.
        setRank(mode, static_cast<int>(std::min<std::int64_t>(answer->rank, INT32_MAX)));
    });
}

void LeaderboardService::PostLeaderboard(int mode, double score, double number) {
    const std::string prefix = mode == 1 ? "time-" : "classic-";
    Post(prefix + "score", score);
    Post(prefix + "number", number);
    // The exponent is the whole power of two: 1024 posts 10 and 1500 also posts 10. A number of 1
    // gives 0, which boardValue turns away; numbers below 1 are kept from the logarithm.
    if (number >= 1) Post(prefix + "exponent", std::floor(std::log2(number)));
}

void LeaderboardService::ShowLeaderboard() {
    core::hook<IGameEventLog>().sessionFlag = false;
    if (StateManager* sm = StateManager::instance()) sm->LoadPopup(StateLeaderboard::kName);
}

void LeaderboardService::RefreshRanks() {
    if (!client_) return;
    const std::string player = PlayerId();
    if (player.empty()) return;
    std::weak_ptr<bool> alive = alive_;
    for (int mode = 0; mode < 2; ++mode) {
        client_->rank(scoreBoard(mode), player, [this, alive, mode](auto answer) {
            // No entry leaves the rank as it was.
            if (alive.expired() || !answer) return;
            setRank(mode, static_cast<int>(std::min<std::int64_t>(answer->rank, INT32_MAX)));
        });
    }
}

int LeaderboardService::CachedRank(int mode) {
    return (mode == 0 || mode == 1) ? ranks_[mode] : 0;
}

void LeaderboardService::setRank(int mode, int rank) {
    if (rank <= 0) return;
    // Cached before the screen is looked for, so a rank that arrives without a record screen can
    // still be read through CachedRank.
    ranks_[mode] = rank;
    StateManager* sm = StateManager::instance();
    if (!sm || !sm->stateRecord) return;
    auto* record = static_cast<StateRecord*>(sm->stateRecord);
    if (mode == 0)
        record->UpdateRankClassicText(rank);
    else
        record->UpdateRankChallengeText(rank);
}

void LeaderboardService::ReadTop(
    const std::string& board, int n,
    std::function<void(std::vector<leaderboard::TopEntry>, bool)> done) {
    // Copies the board name because the fallback may run after the caller's string is gone. Best
    // is static, so the lambda does not need the service.
    auto local = [board] {
        std::vector<leaderboard::TopEntry> rows;
        LocalBest best = Best(board);
        if (best.score > 0) rows.push_back({1, "You", best.score});
        return rows;
    };
    // Without a client `done` runs before ReadTop returns. With one it runs from the client's
    // callback, and not at all once the service is destroyed.
    if (!client_) {
        done(local(), false);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    client_->top(board, n, [alive, done, local](auto answer) {
        if (alive.expired()) return;
        if (answer)
            done(answer->entries, true);
        else
            done(local(), false);
    });
}

void InstallLeaderboards() {
    std::shared_ptr<services::ILeaderboardClient> client;
    const std::string server = GameConfig::current().text("leaderboard.server");
    if (!server.empty()) {
        client = std::make_shared<services::HttpLeaderboardClient>(
            server, std::make_shared<platform::CurlHttpClient>(), MainThreadDispatcher::Queue());
    }
    auto service = std::make_shared<LeaderboardService>(client);
    core::provide<ILeaderboard>(service);
    // The popup is added only if the screen manager already exists, so the manager has to be
    // created before this call.
    if (StateManager* sm = StateManager::instance()) sm->AddPopup<StateLeaderboard>(service);
}

}  // namespace social
