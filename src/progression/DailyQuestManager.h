#pragma once
// The day's five quests: a fresh list every UTC day, progress counted from play, and the
// record of claims, all kept in the stored settings so nothing counted is lost on a kill.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/IDailyQuests.h"
#include "engine/Coroutine.h"
#include "engine/Node.h"
#include "framework/MonoSingleton.h"

enum class QuestType : int {
    All = 0,
    ReachY = 1,
    WatchVideo = 2,
    MergexTimes = 3,
    UseHammer = 4,
    UseSpanner = 5,
    VideoSpin = 6,
};

/// One quest: its authored content and its live progress.
struct DailyQuestDatas {
    QuestType type = QuestType::All;
    int max = 1;
    int reward = 0;
    std::string des;
    uint32_t icon = 0;  ///< an icon glyph
    int progress = 0;   ///< never clamped: may pass max
    bool isRecieved = false;

    /// Add to the progress; reaching the target exactly reports the quest done.
    void IncreaseProgress(int amount);
    /// The quest is complete (whatever its type).
    bool IsCompleteAll() const { return progress >= max; }
    void CompleteAll() { progress = max; }
};

class DailyQuestManager : public engine::Node, public MonoSingleton<DailyQuestManager> {
  public:
    static constexpr const char* KEY_DAILY_QUEST = "DailyQuest";
    static constexpr const char* KEY_DAILY_QUEST_PROGRESS = "DailyQuestProgress";
    /// Far past every quest's target: stored progress beyond it is damage.
    static constexpr int kMaxProgress = 1000000;
    static constexpr const char* KEY_REACHY = "DailyQuestReachY";

    DailyQuestManager();
    ~DailyQuestManager() override;
    void onCreated() override;
    void onStart() override;

    DailyQuestDatas CompleteAll, ReachY, MergeXTimes, UseHammer, UseSpanner, VideoSpin, WatchVideo;
    /// The day's list: five of the seven quests, shared with them.
    const std::vector<DailyQuestDatas*>& DailyQuests() const { return dailyQuests; }

    void Init();
    void OnMerge(int amount);
    void OnReachY();
    void OnUseHammer();
    void OnUseSpanner();
    void OnWatchVideoRewardToSpin();
    void OnWatchVideoReward();
    void IncreaseProgress(QuestType t, int amount);
    void ReceiveReward(QuestType t);
    /// Quests of the day's list that are complete, the all-quests one included.
    int AllDailyQuestProgress() const;
    /// Some quest of the list is complete and not claimed (false before the list exists).
    bool SomethingToRecieved() const;
    void StartNewDailyQuest();
    void SaveDailyQuest();
    /// The exponent the reach quest would ask for now: one step above the best number ever,
    /// and at least the compliment threshold.
    static int ReachYTargetExponent();
    /// The stored target, raised to the current one while the quest is not complete.
    int RefreshReachYTarget();
    DailyQuestDatas* Find(QuestType t);

  private:
    void resetAll();
    void createDailyQuest();
    bool load(const std::string& text);
    engine::Task RefreshLoop();
    std::vector<DailyQuestDatas*> dailyQuests;
    bool listExists_ = false;
    std::shared_ptr<IDailyQuests> hook_;
};
