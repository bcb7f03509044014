#pragma once
// The piggy bank's fill as the game screen shows and feeds it (`PiggyBankController`
// provides it). Without a bank it holds nothing and takes nothing.
#include <string>

class IPiggyBank {
  public:
    virtual ~IPiggyBank() = default;
    static constexpr int MAX = 2000;
    virtual int GetPiggybankProgress() { return 0; }
    virtual void IncreaseProgress(int amount) { (void)amount; }
    virtual bool IsFull() { return GetPiggybankProgress() >= MAX; }
};
