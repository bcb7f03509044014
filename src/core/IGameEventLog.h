#pragma once
// The game event log as the board and the profile store feed it (`GameEventLog` provides
// it). Without it the events go nowhere; the session flag is kept either way.
#include <string>

class IGameEventLog {
  public:
    virtual ~IGameEventLog() = default;
    /// "tap", "drag" and the like.
    virtual void LogGameEvent(const std::string& name) { (void)name; }
    /// A new highest number was made.
    virtual void LogHighNum(double number) { (void)number; }
    /// A new game starts in the skin `skinId`.
    virtual void LogNewGame(const std::string& skinId) { (void)skinId; }
    /// The game's play time, in the duration buckets (end screen and replay from pause).
    virtual void LogGameDuration() {}
    /// A skin was unlocked; `count` skins are unlocked now.
    virtual void OnSkinUnlocked(int count) { (void)count; }
    /// A new session began; `count` sessions so far.
    virtual void OnSession(int count) { (void)count; }
    /// A spin paid with a video completed; `count` such spins so far.
    virtual void OnVideoSpin(int count) { (void)count; }

    /// True while a return from the background counts as a new session; whatever sends the
    /// player out of the game itself (an ad, the rating prompt, a sign-in) clears it first.
    bool sessionFlag = true;
};
