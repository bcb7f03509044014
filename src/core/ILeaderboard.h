#pragma once
// Posting a mode's best results to the leaderboards. Without a leaderboard nothing is sent.
class ILeaderboard {
  public:
    virtual ~ILeaderboard() = default;
    /// The best score and the best number of `mode` (0 Classic, 1 Time).
    virtual void PostLeaderboard(int mode, double score, double number) {
        (void)mode, (void)score, (void)number;
    }
};
