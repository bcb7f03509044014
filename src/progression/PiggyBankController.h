#pragma once
// The piggy bank: diamonds from the game screen's offers collect here up to 2000. From 1500
// on it is ready and a five-day countdown runs; a bank still ready when that is over is
// emptied the next time the player leaves its popup.
#include <cstdint>
#include <string>

#include "core/IPiggyBank.h"
#include "data/TimeFromEventHelper.h"

class PiggyBankController {
  public:
    static constexpr int MAX = IPiggyBank::MAX;
    static constexpr int CAN_BUY = IPiggyBank::CAN_BUY;
    static constexpr int DAY_UNTIL_EMPTY_PIGGY_BANK = 5;
    static constexpr const char* PROGRESS = "PiggyBankProgress";
    static constexpr const char* KEY_CAN_BUY = "PiggyBankCanBuy";

    /// Diamonds in the bank, 0..2000 (a damaged stored value is brought into that range).
    static int GetPiggybankProgress();
    /// Add an offer's prize; what does not fit is lost. Amounts of 0 or less add nothing.
    static void IncreaseProgress(int amount);
    static bool CanBuy() { return GetPiggybankProgress() >= CAN_BUY; }
    static bool IsFull() { return GetPiggybankProgress() >= MAX; }
    /// "1500/2000".
    static std::string ProgressText();
    /// Stamp the moment the bank became ready, once.
    static void CheckPiggyBankCanBuyAndStartTick();
    /// Empty the bank.
    static void Reset();
    /// When a ready bank is emptied: the ready stamp plus five days.
    static EventTime TimeNextEvent();
    /// Whole seconds until then; 0 once it has passed.
    static int64_t SecondsLeft();
    /// That moment has come (true for a bank that was never ready).
    static bool CountdownOver();

    /// Make this the world's piggy bank for the screens below.
    static void Provide();
};
