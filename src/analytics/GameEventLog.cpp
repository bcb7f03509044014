/*
 * Turns counts and moments of play into named tracking events, sent when a count equals a listed
 * milestone or, for tap and drag, once per run. GameEventLogHook receives the reports through the
 * IGameEventLog hook and passes them to the static GameEventLog methods, which send through
 * TrackingManager. Some milestones also go out as limited events under a different name.
 */
#include "analytics/GameEventLog.h"

#include <algorithm>

#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "engine/Services.h"

namespace AFramework::Analytics {

namespace {
// Kept in the current world's services, so a new world starts with both flags cleared.
struct RunFlags {
    bool isLogedTap = false;
    bool isLogedDrag = false;
};
RunFlags& flags() {
    return engine::Services::current().get<RunFlags>();
}
bool contains(const std::vector<int>& list, int v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}
}  // namespace

const std::vector<int> GameEventLog::sessions = {5,  10, 20, 25, 30,  40,  50,
                                                 60, 70, 80, 90, 100, 200, 500};
const std::vector<int> GameEventLog::completedSpin = {2, 4, 6, 8, 10, 20};
// Must stay in ascending order, since DurationBucket stops at the first entry above the given
// time.
const std::vector<int> GameEventLog::durations = {1,  2,  3,  4,  5,  6,  8,  12,
                                                  16, 20, 30, 40, 45, 50, 55, 60};

void GameEventLog::LogNewGame(const std::string&, bool isTimeMode) {
    if (isTimeMode) TrackingManager::TrackEvent("ua_play_challenge");
}

void GameEventLog::LogUnlockSkin(int value) {
    TrackingManager::TrackEvent("user_unlock_" + std::to_string(value) + "_skins");
}

// Only exact matches count: session 15 sends nothing, while session 20 sends both "user_play_SS20"
// and the limited "SS_20".
void GameEventLog::LogSession(int value) {
    if (contains(sessions, value))
        TrackingManager::TrackEvent("user_play_SS" + std::to_string(value));
    if (value == 20) TrackingManager::TrackLimitedEvent("SS_20");
}

void GameEventLog::LogCompletedSpinWithVideo(int value) {
    if (contains(completedSpin, value))
        TrackingManager::TrackEvent("ua_rv_completed_spin_" + std::to_string(value));
    if (value == 2) TrackingManager::TrackLimitedEvent("Spin_" + std::to_string(value));
}

// Finds the first entry above m and compares it with its predecessor. For 9.5 minutes the
// neighbours are 8 and 12, at distances 1.5 and 2.5, so 8 is chosen; 10 minutes is a tie and gives
// 12. Anything under a minute gives 1, as there is no earlier entry.
int GameEventLog::DurationBucket(float m) {
    for (size_t i = 0; i < durations.size(); ++i) {
        if (static_cast<float>(durations[i]) <= m) continue;
        // Nearer of this entry and the one before; a tie goes to the larger.
        if (i > 0 && durations[i] - m > m - durations[i - 1]) return durations[i - 1];
        return durations[i];
    }
    return 0;
}

void GameEventLog::LogGameDuration(float durationSeconds) {
    const int chosen = DurationBucket(durationSeconds / 60.f);
    if (chosen == 0) return;
    CheckAndTrackDuration(chosen);
    TrackingManager::TrackEvent("game_play_duration_" + std::to_string(chosen));
}

void GameEventLog::CheckAndTrackDuration(int minutes) {
    // The value is already a bucket, so this covers games from 35 up to just under 42.5 minutes.
    if (minutes == 40) TrackingManager::TrackLimitedEvent("Duration_40");
}

void GameEventLog::LogUseTap() {
    if (flags().isLogedTap) return;
    flags().isLogedTap = true;
    TrackingManager::TrackEvent("user_tap");
}

void GameEventLog::LogUseDrag() {
    if (flags().isLogedDrag) return;
    flags().isLogedDrag = true;
    TrackingManager::TrackEvent("user_drag");
}

// Names other than "tap" and "drag" are ignored.
void GameEventLogHook::LogGameEvent(const std::string& name) {
    if (name == "tap")
        GameEventLog::LogUseTap();
    else if (name == "drag")
        GameEventLog::LogUseDrag();
}

void ProvideGameEventLog() {
    // The flag belongs to the world, not to whoever provides the log.
    const bool flag = core::hook<IGameEventLog>().sessionFlag;
    core::provide<IGameEventLog>(std::make_shared<GameEventLogHook>());
    // The flag was read before the provider was replaced and is written to the new one, so
    // providing the log again does not lose it.
    core::hook<IGameEventLog>().sessionFlag = flag;
}

}  // namespace AFramework::Analytics
