#pragma once
// What the flow screens show of the daily features above them (quests, daily reward, wheel,
// piggy bank): badges and the home screen's automatic popup. Without them nothing is due.
class IDailyFeatures {
  public:
    virtual ~IDailyFeatures() = default;
    /// A quest reward waits to be collected.
    virtual bool HasQuestRewardWaiting() { return false; }
    /// The daily reward can be claimed (a new UTC day since the last claim); when a whole day
    /// was skipped this also runs the reward's skip handling.
    virtual bool IsDailyRewardDue() { return false; }
    /// The wheel can be spun now.
    virtual bool CanSpinWheel() { return false; }
    /// Diamonds in the piggy bank.
    virtual int PiggyBankProgress() { return 0; }
};
