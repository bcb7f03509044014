#pragma once
// Milestone events of play: new games in the timed mode, skins unlocked, sessions, video
// spins, game durations, and the first tap and drag of a run.
#include <string>
#include <vector>

#include "core/IGameEventLog.h"

namespace AFramework::Analytics {

class GameEventLog {
  public:
    static const std::vector<int> sessions;
    static const std::vector<int> completedSpin;
    static const std::vector<int> durations;  ///< minutes

    /// A game starts; `isTimeMode` says the current mode is the timed one.
    static void LogNewGame(const std::string& skinName, bool isTimeMode);
    static void LogUnlockSkin(int value);
    static void LogSession(int value);
    static void LogCompletedSpinWithVideo(int value);
    /// A game of `durationSeconds` ended (the end screen) or was replayed (pause).
    static void LogGameDuration(float durationSeconds);
    static void CheckAndTrackDuration(int minutes);
    static void LogUseTap();
    static void LogUseDrag();
    /// The entry of `durations` reported for a game of `minutes`, or 0 for none (an hour or
    /// more).
    static int DurationBucket(float minutes);

    // Moments other features report; nothing is sent for them.
    static void LogHighNum() {}
    static void LogOnWatchVideoToUnlockSkin() {}
    static void LogOnWatchVideoToPlayOn() {}
    static void LogStartAdbreak() {}
    static void LogFinishAdbreak() {}
    static void LogCanShowSplashAd() {}
};

/// What the board, the screens and the profile store report, turned into these events.
class GameEventLogHook : public IGameEventLog {
  public:
    void LogGameEvent(const std::string& name) override;
    void LogNewGame(const std::string& skinId, bool isTimeMode) override {
        GameEventLog::LogNewGame(skinId, isTimeMode);
    }
    void LogGameDuration(float seconds) override { GameEventLog::LogGameDuration(seconds); }
    void OnSkinUnlocked(int count) override { GameEventLog::LogUnlockSkin(count); }
    void OnSession(int count) override { GameEventLog::LogSession(count); }
    void OnVideoSpin(int count) override { GameEventLog::LogCompletedSpinWithVideo(count); }
};

/// Make the game event log the current world's provider of IGameEventLog.
void ProvideGameEventLog();

}  // namespace AFramework::Analytics

using AFramework::Analytics::GameEventLog;
