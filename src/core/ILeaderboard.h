#pragma once
// Posting a mode's best results to the leaderboards. Without a leaderboard nothing is sent.
class ILeaderboard {
  public:
    virtual ~ILeaderboard() = default;
    /// The best score and the best number of `mode` (0 Classic, 1 Time).
    virtual void PostLeaderboard(int mode, double score, double number) {
        (void)mode, (void)score, (void)number;
    }
    /// Show the leaderboard view.
    virtual void ShowLeaderboard() {}
    /// Ask for fresh ranks (they arrive later through the records screen's rank texts).
    virtual void RefreshRanks() {}
    /// The last rank known for `mode`'s score board; 0 when none is known.
    virtual int CachedRank(int mode) {
        (void)mode;
        return 0;
    }
};
