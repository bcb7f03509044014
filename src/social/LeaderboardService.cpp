#include "social/LeaderboardService.h"

#include <cmath>

#include "analytics/AnonymousSignIn.h"
#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "data/GameData.h"
#include "engine/Coroutine.h"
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

// Starts the automatic sign-in once the player's id is the one every later post uses: the
// anonymous account answers a few frames after start-up. Without an account by then the
// device id stands in, as it does for every post.
class LeaderboardStart : public engine::Node {
  public:
    static constexpr float kAccountWaitSeconds = 3;
    LeaderboardStart() : engine::Node("LeaderboardService") {}
    void onStart() override { StartCoroutine(C_SignIn()); }

  private:
    engine::Task C_SignIn() {
        float waited = 0;
        while (!leaderboard::validPlayerId(AnonymousSignIn::userID()) &&
               waited < kAccountWaitSeconds) {
            co_await engine::NextFrame();
            waited += world()->time.unscaledDeltaTime;
        }
        // Whichever leaderboard the world provides by now.
        core::hook<ILeaderboard>().SignIn();
    }
};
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
    : client_(std::move(client)) {}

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

LocalBest LeaderboardService::OwnBest(const std::string& board) {
    LocalBest best = Best(board);
    double stored = 0;
    if (board == "classic-score") stored = GameData::GetHighScoreClassic();
    if (board == "classic-number") stored = GameData::GetHighNumClassic();
    if (board == "time-score") stored = GameData::GetHighScoreTime();
    if (board == "time-number") stored = GameData::GetHighNumTime();
    const std::int64_t whole = boardValue(stored).value_or(0);
    if (whole > best.score) best = {whole, ""};
    return best;
}

void LeaderboardService::Post(const std::string& board, double value) {
    auto whole = boardValue(value);
    if (!whole) return;
    if (*whole > Best(board).score) {
        // The date first: a best without a date is shown without one, never the reverse.
        platform::settings().setText(dateKey(board),
                                     platform::formatIsoUtc(platform::nowUnixSeconds()));
        platform::settings().setText(bestKey(board), std::to_string(*whole));
    }
    const int mode = board == "time-score" ? 1 : board == "classic-score" ? 0 : -1;
    if (!client_) {
        if (mode >= 0) setRank(mode, 1);
        return;
    }
    const std::string player = PlayerId();
    if (player.empty()) return;
    std::weak_ptr<bool> alive = alive_;
    client_->submit(board, player, *whole, [this, alive, mode](auto answer) {
        if (alive.expired() || !answer || mode < 0) return;
        scores_[mode] = std::max(scores_[mode], answer->score);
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

void LeaderboardService::SignIn() {
    // The platform's own sign-in screen would take the player out of the game and clear the
    // session flag here; ours shows nothing, so the next return is still a new session.
    authenticate(true);
}

void LeaderboardService::SignIn01() {
    authenticate(false);
}

void LeaderboardService::authenticate(bool automatic) {
    automatic_ = automatic_ || automatic;
    // One question at a time: a second sign-in while one is out joins it.
    if (signingIn_) return;
    if (!client_) {
        // The local boards always know the player.
        signingIn_ = true;
        signedIn(true);
        return;
    }
    const std::string player = PlayerId();
    if (player.empty()) {
        signingIn_ = true;
        signedIn(false);
        return;
    }
    signingIn_ = true;
    std::weak_ptr<bool> alive = alive_;
    client_->signIn(player, [this, alive](bool ok) {
        if (!alive.expired()) signedIn(ok);
    });
}

void LeaderboardService::signedIn(bool ok) {
    const bool automatic = automatic_;
    signingIn_ = automatic_ = false;
    if (!ok) {
        // Quiet: the next opening of the leaderboard or the records tries again.
        if (automatic) isSignIn_ = false;
        GameData::NotLoginLB();
        return;
    }
    if (!GameData::IsLoginedLB())
        PostAllScore();
    else
        PostMissedBests();
    if (automatic) isSignIn_ = true;
    UpdateRank();
    GameData::LoginLB();
    if (onSignedIn) onSignedIn();
}

void LeaderboardService::PostAllScore() {
    Post("classic-score", GameData::GetHighScoreClassic());
    Post("classic-number", GameData::GetHighNumClassic());
    Post("time-score", GameData::GetHighScoreTime());
    Post("time-number", GameData::GetHighNumTime());
}

void LeaderboardService::PostMissedBests() {
    const std::pair<const char*, double> bests[] = {
        {"classic-score", GameData::GetHighScoreClassic()},
        {"classic-number", GameData::GetHighNumClassic()},
        {"time-score", GameData::GetHighScoreTime()},
        {"time-number", GameData::GetHighNumTime()}};
    for (const auto& [board, value] : bests)
        if (boardValue(value).value_or(0) > Best(board).score) Post(board, value);
}

leaderboard::TopEntry LeaderboardService::OwnEntry(int mode) {
    if (mode != 0 && mode != 1) return {};
    const std::int64_t best = std::max(OwnBest(scoreBoard(mode)).score, scores_[mode]);
    return {CachedRank(mode), PlayerId(), best};
}

void LeaderboardService::ShowLeaderboardsUI() {
    core::hook<IGameEventLog>().sessionFlag = false;
    // The platform asks the player to press again after signing in; our view opens at once
    // with the player's own bests and fills with the board when the sign-in answers.
    if (!GameData::IsLoginedLB()) SignIn01();
    if (StateManager* sm = StateManager::instance()) sm->LoadPopup(StateLeaderboard::kName);
}

void LeaderboardService::UpdateRank() {
    if (!client_) return;
    const std::string player = PlayerId();
    if (player.empty()) return;
    std::weak_ptr<bool> alive = alive_;
    for (int mode = 0; mode < 2; ++mode) {
        client_->rank(scoreBoard(mode), player, [this, alive, mode](auto answer) {
            // No entry leaves the rank as it was.
            if (alive.expired() || !answer) return;
            scores_[mode] = std::max(scores_[mode], answer->score);
            setRank(mode, static_cast<int>(std::min<std::int64_t>(answer->rank, INT32_MAX)));
        });
    }
}

int LeaderboardService::CachedRank(int mode) {
    if (mode != 0 && mode != 1) return 0;
    // Without a server the board is the player's own: first once there is any best, also
    // one kept in the profile that never reached the local board.
    if (!client_) return OwnBest(scoreBoard(mode)).score > 0 ? 1 : 0;
    return ranks_[mode];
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
    auto local = [board] {
        std::vector<leaderboard::TopEntry> rows;
        LocalBest best = OwnBest(board);
        if (best.score > 0) rows.push_back({1, "", best.score});
        return rows;
    };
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
    if (StateManager* sm = StateManager::instance()) sm->AddPopup<StateLeaderboard>(service);
    engine::World::require().root().add<LeaderboardStart>();
}

}  // namespace social
