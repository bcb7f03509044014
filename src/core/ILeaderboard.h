#pragma once
// Posting a mode's best results to the leaderboards. Without a leaderboard nothing is sent.
class ILeaderboard {
  public:
    virtual ~ILeaderboard() = default;
    /// The best score and the best number of `mode` (0 Classic, 1 Time).
    virtual void PostLeaderboard(int mode, double score, double number) {
        (void)mode, (void)score, (void)number;
    }
    /// Show the leaderboard view (signing in first when the player is not signed in).
    virtual void ShowLeaderboard() {}
    /// Sign the player in; the ranks follow when it succeeds.
    virtual void SignIn() {}
    /// The last automatic sign-in of this run succeeded.
    virtual bool IsSignIn() { return false; }
    /// Ask for fresh ranks (they arrive later through the records screen's rank texts).
    virtual void UpdateRank() {}
    /// The last rank known for `mode`'s score board; 0 when none is known.
    virtual int CachedRank(int mode) {
        (void)mode;
        return 0;
    }
};
