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
    /// A new game starts in the skin `skinId`; `isTimeMode` when the mode is `Time`.
    virtual void LogNewGame(const std::string& skinId, bool isTimeMode) {
        (void)skinId;
        (void)isTimeMode;
    }
    /// A game of `seconds` of play ended or was replayed (end screen, replay from pause).
    virtual void LogGameDuration(float seconds) { (void)seconds; }
    /// A skin was unlocked; `count` skins are unlocked now.
    virtual void OnSkinUnlocked(int count) { (void)count; }
    /// A new session began; `count` sessions so far.
    virtual void OnSession(int count) { (void)count; }
    /// A spin paid with a video completed; `count` such spins so far.
    virtual void OnVideoSpin(int count) { (void)count; }

    /// False until the first return from the background of a run, so that return does not
    /// count as a new session.
    bool sessionFlag = false;
};
