#pragma once
// Daily-quest progress as play makes it. Without the quests nothing is counted.
class IDailyQuests {
  public:
    virtual ~IDailyQuests() = default;
    /// `count` merges were made.
    virtual void OnMerge(int count) { (void)count; }
    /// A new highest number was reached.
    virtual void OnReachNewNumber() {}
    virtual void OnUseHammer() {}
    virtual void OnUseSpanner() {}
    /// A wheel spin paid with a video finished.
    virtual void OnWatchVideoRewardToSpin() {}
    /// A rewarded video earned its reward.
    virtual void OnWatchVideoReward() {}
    /// The start of the game scene, after the remote values are applied: load or renew the
    /// day's list.
    virtual void Init() {}
};
