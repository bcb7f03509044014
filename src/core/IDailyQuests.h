#pragma once
// Daily-quest progress as play makes it. Without the quests nothing is counted.
class IDailyQuests {
  public:
    virtual ~IDailyQuests() = default;
    /// `count` merges were made.
    virtual void OnMerge(int count) { (void)count; }
    /// A new highest number was reached.
    virtual void OnReachNewNumber() {}
};
