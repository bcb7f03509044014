#include "data/GameData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "data/NumberText.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "platform/SettingsStore.h"

namespace {

// Held by the current Services, so the flag is false until OnCreate or SetFinishTutorial has run
// there.
struct GameDataCache {
    bool isFinishTutorial = false;
};

platform::ISettingsStore& store() {
    return platform::settings();
}

int getInt(const char* key, int fallback) {
    return store().getInt(key, fallback);
}
void setInt(const std::string& key, int value) {
    store().setInt(key, value);
}

// Counters and the wallet saturate rather than wrap: a wrapped balance would be a disaster.
int addSaturated(int a, int b) {
    // Adding in 64 bits keeps the sum itself from overflowing before the clamp: 2147483600 + 100
    // gives 2147483700, which is stored as 2147483647.
    std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX));
}

/// Adds one to `key` and answers the count before the call.
int bump(const std::string& key) {
    // Callers compare this earlier count, so their limits are one below the number in the event
    // name.
    int n = store().getInt(key, 0);
    setInt(key, addSaturated(n, 1));
    return n;
}

// Reads a number kept as text. An absent key reads as 0, and so does damaged text, which stays in
// the store until a better value overwrites it.
double getNumber(const char* key) {
    std::string text = store().getText(key, "0");
    // Scores and numbers are finite and never below zero; anything else is damage.
    if (auto v = data::parseNumberText(text); v && std::isfinite(*v) && *v >= 0) return *v;
    engine::logLine(std::string("Stored ") + key + " is not a number: " + text);
    return 0;
}

void track(const std::string& name) {
    TrackingManager::TrackEvent(name);
}

// The OnMatch milestones store the flag before they report it.
void matchOnce(const char* key, const char* event) {
    // Any value other than 0 counts as already reported.
    if (getInt(key, 0) != 0) return;
    setInt(key, 1);
    track(event);
}

bool isCurrentClassic() {
    // Mode 0 is Classic; every other value uses the Time keys.
    return GameData::GetMode() == 0;
}

}  // namespace

void GameData::OnCreate() {
    engine::Services::current().get<GameDataCache>().isFinishTutorial = IsFinishTutorialFromStore();
}

int GameData::GetDiamond() {
    return getInt("diamond", 0);
}

// Unlike the booster counts, the balance has no floor at zero, so a spend larger than the balance
// would be stored as a negative number.
void GameData::IncreaseDiamond(int amount) {
    // The balance is stored first so the milestones see the balance after the change.
    int balance = addSaturated(GetDiamond(), amount);
    setInt("diamond", balance);
    // The stored flag keeps this to one report even if the balance drops below 500 and climbs
    // back. The two checks are independent: going from 400 to 1200 reports both milestones in one
    // call.
    if (balance >= 500 && getInt("diamond500", 0) != 1) {
        setInt("diamond500", 1);
        track("us_diamond_500");
    }
    if (balance >= 1000 && getInt("diamond1000", 0) != 1) {
        setInt("diamond1000", 1);
        track("us_diamond_1000");
    }
}

int GameData::GetFreeHammer() {
    // A player with nothing stored owns one free hammer. The first use therefore computes 1 - 1
    // and writes 0, after which the default no longer applies.
    return getInt("freeHammer", 1);
}
int GameData::GetFreeSpanner() {
    return getInt("freeSpanner", 1);
}

void GameData::AddFreeHammer(int amount) {
    // A negative amount uses hammers up; taking more than are left stores 0.
    setInt("freeHammer", std::max(0, addSaturated(GetFreeHammer(), amount)));
}

void GameData::AddFreeSpanner(int amount) {
    setInt("freeSpanner", std::max(0, addSaturated(GetFreeSpanner(), amount)));
}

void GameData::IncreaseHammerUsedTime() {
    int n = bump("hammerUsedTime");
    // The first use is counted but not reported. The second to fourth uses see n as 1 to 3 and
    // send the events ending in 2 to 4.
    if (n >= 1 && n <= 3) track("ua_use_hammer_" + std::to_string(n + 1));
}

void GameData::IncreaseSpannerUsedTime() {
    int n = bump("spannerUsedTime");
    if (n >= 1 && n <= 3) track("ua_use_spanner_" + std::to_string(n + 1));
}

void GameData::OnMerge1024() {
    int n = bump("merge1024");
    // Reporting starts at the third merge: n is 2 to 4 there, and the events end in 3 to 5.
    if (n >= 2 && n <= 4) track("ua_merge_1024_" + std::to_string(n + 1));
}

void GameData::OnMerge2048() {
    int n = bump("merge2048");
    // Here the first six merges are reported, with endings 1 to 6.
    if (n >= 0 && n <= 5) track("ua_merge_2048_" + std::to_string(n + 1));
}

void GameData::OnMatch4K() {
    matchOnce("match4k", "ua_match4k");
}
void GameData::OnMatch8k() {
    matchOnce("match8k", "ua_match8k");
}
void GameData::OnMatch16k() {
    matchOnce("match16k", "ua_match16k");
}
void GameData::OnMatch32k() {
    matchOnce("match32k", "ua_match32k");
}
void GameData::OnMatch64k() {
    matchOnce("match64k", "ua_match64k");
}
void GameData::OnMatch128k() {
    matchOnce("match128k", "ua_match128k");
}

void GameData::OnHighScoreChange(double score) {
    // Here the event goes out before the flag is stored.
    static constexpr struct {
        double threshold;
        const char* key;
        const char* event;
    } kSteps[] = {{15000, "highscore15000", "ua_score_15000"},
                  {25000, "highscore25000", "ua_score_25000"},
                  {35000, "highscore35000", "ua_score_35000"}};
    for (const auto& step : kSteps) {
        // The score must pass the threshold: exactly 15000 sends nothing. A first score of 36000
        // passes all three steps and sends three events in this one loop.
        if (score > step.threshold && getInt(step.key, 0) != 1) {
            track(step.event);
            setInt(step.key, 1);
        }
    }
}

void GameData::SaveBigBlock(double num) {
    // The number's text is itself the key, so blocks of 1024 are counted under "1024". GetBigBlock
    // has to format the number the same way to find the count, and no other setting may use a bare
    // number as its key.
    bump(data::numberText(num));
}

int GameData::GetBigBlock(double num) {
    return store().getInt(data::numberText(num), 0);
}

int GameData::GetMode() {
    return getInt("mode", 0);
}
void GameData::SetMode(int mode) {
    setInt("mode", mode);
}

double GameData::GetHighScore() {
    return getNumber(isCurrentClassic() ? "highscoreClassic" : "highscoreTime");
}
double GameData::GetHighScoreClassic() {
    return getNumber("highscoreClassic");
}
double GameData::GetHighScoreTime() {
    return getNumber("highscoreTime");
}

bool GameData::SetHighScore(double value) {
    // An equal score is not a new best. Writing the test as a negated "greater" also refuses NaN,
    // for which every comparison is false.
    if (!(value > GetHighScore())) return false;
    // The comparison above and this write both follow the current mode, so the mode must not
    // change before a finished game's score is handed in.
    store().setText(isCurrentClassic() ? "highscoreClassic" : "highscoreTime",
                    data::numberText(value));
    return true;
}

double GameData::GetHighNum() {
    return getNumber(isCurrentClassic() ? "highNumberClassic" : "highNumberTime");
}
double GameData::GetHighNumClassic() {
    return getNumber("highNumberClassic");
}
double GameData::GetHighNumTime() {
    return getNumber("highNumberTime");
}

bool GameData::SetHighNum(double value) {
    // Same rule as for the score: ties and NaN leave the stored best alone.
    if (!(value > GetHighNum())) return false;
    store().setText(isCurrentClassic() ? "highNumberClassic" : "highNumberTime",
                    data::numberText(value));
    return true;
}

void GameData::SaveGameData(const std::string& data) {
    // Each mode has its own save, so writing one leaves the other mode's game intact. Switch the
    // mode before saving or loading, not after.
    store().setText(isCurrentClassic() ? "gameDataClassic" : "gameDataTime", data);
}
std::string GameData::GetGameData() {
    return store().getText(isCurrentClassic() ? "gameDataClassic" : "gameDataTime", "");
}
std::string GameData::GetGameDataClassic() {
    return store().getText("gameDataClassic", "");
}
std::string GameData::GetGameDataTimeMode() {
    return store().getText("gameDataTime", "");
}

void GameData::SetFinishTutorial() {
    // Store and memory are both updated; with the store alone, IsFinishTutorial would keep
    // answering false until the next OnCreate.
    setInt("finishTutorial", 1);
    engine::Services::current().get<GameDataCache>().isFinishTutorial = true;
}
bool GameData::IsFinishTutorial() {
    return engine::Services::current().get<GameDataCache>().isFinishTutorial;
}
bool GameData::IsFinishTutorialFromStore() {
    return getInt("finishTutorial", 0) == 1;
}

std::string GameData::GetCurrentSkin() {
    std::string id = store().getText("currentSkin", "Default");
    // Players who picked one of these two see the default look; their choice stays stored.
    if (id == "Cat Lover" || id == "Dog Lover") return "Default";
    return id;
}
void GameData::SetCurrentSkin(const std::string& id) {
    store().setText("currentSkin", id);
}

bool GameData::IsSkinUnlocked(const std::string& id) {
    // The presence of the key decides: any stored value except -1 means unlocked, even 0.
    return store().getInt("unlockedSkin" + id, -1) != -1;
}

// Call this once per skin. It does not look at the earlier state, so a repeat for the same id
// would raise the unlocked count again and mark the skin as new again.
void GameData::UnlockSkin(const std::string& id) {
    setInt("unlockedSkin" + id, 1);
    MarkSkinAsNew(id);
    OnSkinUnlock();
}

void GameData::MarkSkinAsNew(const std::string& id) {
    setInt("newUnlockedSkin" + id, 1);
}
void GameData::UnMarkSkinAsNew(const std::string& id) {
    setInt("newUnlockedSkin" + id, 0);
}
bool GameData::IsNewUnlock(const std::string& id) {
    return store().getInt("newUnlockedSkin" + id, 0) == 1;
}

void GameData::OnSkinUnlock() {
    // The new count is stored before the hook runs, so a listener that reads GetSkinsUnlocked gets
    // the same number it was handed.
    int count = addSaturated(GetSkinsUnlocked(), 1);
    setInt("skinsUnlocked", count);
    core::hook<IGameEventLog>().OnSkinUnlocked(count);
}
int GameData::GetSkinsUnlocked() {
    return getInt("skinsUnlocked", 0);
}

bool GameData::GetIsMute() {
    return getInt("mute", 0) == 1;
}
void GameData::SetIsMute(bool mute) {
    setInt("mute", mute ? 1 : 0);
}
bool GameData::GetIsVibrate() {
    return getInt("vibrate", 1) == 1;
}
void GameData::SetIsViBrate(bool vibrate) {
    setInt("vibrate", vibrate ? 1 : 0);
}
bool GameData::GetPatterns() {
    return getInt("patterns", 0) == 1;
}
void GameData::SetPatterns(bool on) {
    setInt("patterns", on ? 1 : 0);
}
bool GameData::GetLargeText() {
    return getInt("largeText", 0) == 1;
}
void GameData::SetLargeText(bool on) {
    setInt("largeText", on ? 1 : 0);
}
bool GameData::IsEnableNoti() {
    return true;
}

bool GameData::IsLoginedLB() {
    return getInt("isLoginLB", 0) == 1;
}
void GameData::LoginLB() {
    setInt("isLoginLB", 1);
}
void GameData::NotLoginLB() {
    setInt("isLoginLB", 0);
}
bool GameData::isRated() {
    return getInt("rate", 0) == 1;
}
void GameData::SetRated() {
    setInt("rate", 1);
}

int GameData::GetSessions() {
    return getInt("session", 0);
}
void GameData::IncreaseSession() {
    // Stored first and then reported, as with the skin count, and held at the int maximum.
    int count = addSaturated(GetSessions(), 1);
    setInt("session", count);
    core::hook<IGameEventLog>().OnSession(count);
}

int GameData::GetCompletedSpin() {
    return getInt("completeSpin", 0);
}
void GameData::IncreaseCompleteSpin() {
    int count = addSaturated(GetCompletedSpin(), 1);
    setInt("completeSpin", count);
    core::hook<IGameEventLog>().OnVideoSpin(count);
}

void GameData::UnlockTimeMode() {
    setInt("timeModeUnlocked", 1);
}
bool GameData::IsTimeModeUnlocked() {
    return getInt("timeModeUnlocked", 0) == 1;
}
void GameData::InfUpdate() {
    // Called at every start: a write that changes nothing would still cost a disk sync.
    if (getInt("infUpdate", 0) != 1) setInt("infUpdate", 1);
}
bool GameData::NotInfUpdate() {
    // True only while the value is absent or 0, so it has to be asked before InfUpdate runs.
    return getInt("infUpdate", 0) == 0;
}
