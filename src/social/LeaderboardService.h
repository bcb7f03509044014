#pragma once
// The six leaderboards: the player's own bests kept in the settings database (with the date
// each was set), and, when a leaderboard server is configured, submitted to it and read back
// from it once the player is signed in. Provides ILeaderboard to the screens.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ILeaderboard.h"
#include "services/LeaderboardClient.h"

namespace social {

/// The whole number a board receives for a result: above 2^63 it is 2^63 - 1, any other
/// value is truncated toward zero; nothing (nullopt) for 0 or below.
std::optional<std::int64_t> boardValue(double value);

/// One local best.
struct LocalBest {
    std::int64_t score = 0;
    std::string date;  ///< "2026-12-24T00:00:05Z"; empty when none is stored
};

class LeaderboardService : public ILeaderboard {
  public:
    /// `client` null: the local boards alone.
    explicit LeaderboardService(std::shared_ptr<services::ILeaderboardClient> client);

    void PostLeaderboard(int mode, double score, double number) override;
    void ShowLeaderboard() override { ShowLeaderboardsUI(); }
    void SignIn() override;
    bool IsSignIn() override { return isSignIn_; }
    void UpdateRank() override;
    int CachedRank(int mode) override;

    /// The sign-in of the leaderboard view: as SignIn() without touching IsSignIn().
    void SignIn01();
    /// Open the leaderboard view; a player who is not signed in is signed in as it opens,
    /// and the view fills with the board once that succeeds.
    void ShowLeaderboardsUI();
    /// Submit the stored bests of both modes (the first sign-in after none or a failure).
    void PostAllScore();
    /// Submit the stored bests the boards have not had yet: a game lost and then closed
    /// under the continue offer keeps its best in the profile but never reached a board.
    void PostMissedBests();
    /// The player's own entry on `mode`'s score board as far as it is known: the rank (0
    /// while none is known) and the best score (0 when none).
    leaderboard::TopEntry OwnEntry(int mode);
    /// Called after every successful sign-in (the leaderboard view refreshes itself).
    std::function<void()> onSignedIn;
    /// A sign-in is waiting for its answer.
    bool signingIn() const { return signingIn_; }

    /// Submit one value to `board`: kept locally when it beats the stored best, then sent.
    void Post(const std::string& board, double value);
    static LocalBest Best(const std::string& board);
    /// What the player's own row shows for `board`: the local best, or the profile's stored
    /// best when that is higher (a result made while not signed in), without a date.
    static LocalBest OwnBest(const std::string& board);
    /// The rows the leaderboard view shows for `board`: the server's top when it answered,
    /// else the player's own best as the only row.
    void ReadTop(const std::string& board, int n,
                 std::function<void(std::vector<leaderboard::TopEntry>, bool fromServer)> done);
    bool online() const { return client_ != nullptr; }
    /// The player id the server knows the player by.
    static std::string PlayerId();

  private:
    void authenticate(bool automatic);
    void signedIn(bool ok);
    void setRank(int mode, int rank);
    std::shared_ptr<services::ILeaderboardClient> client_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int ranks_[2] = {0, 0};
    std::int64_t scores_[2] = {0, 0};  ///< the server's best of the player, from its answers
    bool isSignIn_ = false;
    bool signingIn_ = false;
    bool automatic_ = false;  ///< the sign-in in flight answers IsSignIn()
};

/// Create the service from the configuration (leaderboard.server) and provide it, with the
/// leaderboard popup added to the screen manager.
void InstallLeaderboards();

}  // namespace social
