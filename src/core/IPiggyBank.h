#pragma once
// The piggy bank's fill as the game screen shows and feeds it (`PiggyBankController`
// provides it). Without a bank it holds nothing and takes nothing.
#include <string>

class IPiggyBank {
  public:
    virtual ~IPiggyBank() = default;
    static constexpr int MAX = 2000;
    /// From this fill on the bank is ready.
    static constexpr int CAN_BUY = 1500;
    virtual int GetPiggybankProgress() { return 0; }
    virtual void IncreaseProgress(int amount) { (void)amount; }
    virtual bool IsFull() { return GetPiggybankProgress() >= MAX; }
    virtual bool CanBuy() { return GetPiggybankProgress() >= CAN_BUY; }
};
