#include "progression/DailyQuestManager.h"

#include <cmath>
#include <sstream>

#include "analytics/RemoteConfigManager.h"
#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IGameBar.h"
#include "data/TimeFromEventHelper.h"
#include "engine/Log.h"
#include "engine/ui/IconFont.h"
#include "gameplay/GameManager.h"
#include "platform/SettingsStore.h"
#include "progression/DailyFeatures.h"

namespace {
// Play counts into the quests through the board's hook.
class QuestHook : public IDailyQuests {
  public:
    explicit QuestHook(DailyQuestManager& m) : m_(m) {}
    void OnMerge(int count) override { m_.OnMerge(count); }
    void OnReachNewNumber() override { m_.OnReachY(); }
    void OnUseHammer() override { m_.OnUseHammer(); }
    void OnUseSpanner() override { m_.OnUseSpanner(); }
    void OnWatchVideoRewardToSpin() override { m_.OnWatchVideoRewardToSpin(); }
    void OnWatchVideoReward() override { m_.OnWatchVideoReward(); }
    void Init() override { m_.Init(); }

  private:
    // Not owned: the manager withdraws this hook in its destructor, before the reference goes
    // stale.
    DailyQuestManager& m_;
};

DailyQuestDatas quest(QuestType t, int max, int reward, const char* des, uint32_t icon) {
    DailyQuestDatas d;
    d.type = t;
    d.max = max;
    d.reward = reward;
    d.des = des;
    d.icon = icon;
    return d;
}
}  // namespace

void DailyQuestDatas::IncreaseProgress(int amount) {
    progress += amount;
    // Progress is not capped at max, so the equality keeps later events from reporting again: a
    // quest with max 1 reports at 1 and stays silent at 2. The all-quests entry is set by recount,
    // not here.
    if (progress == max && type != QuestType::All)
        TrackingManager::TrackEvent("dailyQuestCompleteOne");
}

DailyQuestManager::DailyQuestManager() : Node("DailyQuestManager") {
    using namespace engine;
    // The quests' content. The all-quests one counts itself once done, so four others make it.
    CompleteAll = quest(QuestType::All, 4, 50, "Complete the other quests", icons::CalendarCheck);
    ReachY = quest(QuestType::ReachY, 1, 30, "", 0);
    MergeXTimes = quest(QuestType::MergexTimes, 50, 20, "Merge 50 times", icons::Star);
    UseHammer = quest(QuestType::UseHammer, 1, 15, "Use the hammer", icons::Wrench);
    UseSpanner = quest(QuestType::UseSpanner, 1, 15, "Use the spanner", icons::SwapHorizontal);
    VideoSpin =
        quest(QuestType::VideoSpin, 1, 20, "Spin the wheel with a video", icons::StarCircle);
    WatchVideo = quest(QuestType::WatchVideo, 2, 20, "Watch 2 videos", icons::Video);
}

DailyQuestManager::~DailyQuestManager() {
    unregisterInstance(this);
    // The provided pointer is shared, so dropping hook_ alone might leave the hook reachable with
    // a dead manager behind it. It is null if onCreated never ran.
    if (hook_) core::withdraw<IDailyQuests>(hook_.get());
}

void DailyQuestManager::onCreated() {
    registerInstance(this);
    hook_ = std::make_shared<QuestHook>(*this);
    core::provide<IDailyQuests>(hook_);
}

void DailyQuestManager::onStart() {
    StartCoroutine(RefreshLoop());
}

DailyQuestDatas* DailyQuestManager::Find(QuestType t) {
    switch (t) {
        case QuestType::All:
            return &CompleteAll;
        case QuestType::ReachY:
            return &ReachY;
        case QuestType::WatchVideo:
            return &WatchVideo;
        case QuestType::MergexTimes:
            return &MergeXTimes;
        case QuestType::UseHammer:
            return &UseHammer;
        case QuestType::UseSpanner:
            return &UseSpanner;
        case QuestType::VideoSpin:
            return &VideoSpin;
    }
    return nullptr;
}

// Clears all seven quests, including those not picked today, and empties the list. Nothing is
// stored here; the caller must fill the list again through load or createDailyQuest.
void DailyQuestManager::resetAll() {
    for (DailyQuestDatas* d :
         {&CompleteAll, &ReachY, &MergeXTimes, &UseHammer, &UseSpanner, &VideoSpin, &WatchVideo}) {
        d->progress = 0;
        d->isRecieved = false;
    }
    dailyQuests.clear();
}

int DailyQuestManager::ReachYTargetExponent() {
    const double h = GameManager::TryInstance() ? GameManager::instance().GetHighNumberMax() : 0;
    const double n = RemoteConfigManager::instance().numberToShowCompliment;
    // The target is one doubling above the highest number, but at least the configured one: a
    // highest of 1024 gives 2048 and so the exponent 11, if the configured number is no larger.
    // Without a game manager the configured number decides alone.
    const double v = std::max(2 * h, n);
    // Block numbers are powers of two, so the logarithm is exact; past the largest double
    // (the infinite block counts as 2^309) it stays a whole number too.
    if (!std::isfinite(v)) return 310;
    return static_cast<int>(std::log2(v));
}

int DailyQuestManager::RefreshReachYTarget() {
    auto& store = platform::settings();
    const int e = ReachYTargetExponent();
    // The target only rises, and only while the quest is open: a stored 11 becomes 12 when the
    // player's best grows, stays 11 if the new exponent is 10, and is frozen once the quest is
    // done, so a finished quest does not ask for more.
    if (!store.hasKey(KEY_REACHY) || (store.getInt(KEY_REACHY, 0) < e && !ReachY.IsCompleteAll()))
        store.setInt(KEY_REACHY, e);
    return store.getInt(KEY_REACHY, e);
}

// Memory is rebuilt from the store, so calling this again within a day loses nothing that
// SaveDailyQuest has written. A target already stored is kept; only a missing one is filled in.
void DailyQuestManager::Init() {
    resetAll();
    listExists_ = true;
    auto& store = platform::settings();
    if (TimeFromEventHelper::MeetConditionToExecuteNextEvent(KEY_DAILY_QUEST) ||
        !store.hasKey(KEY_DAILY_QUEST_PROGRESS)) {
        StartNewDailyQuest();
        return;
    }
    if (!load(store.getText(KEY_DAILY_QUEST_PROGRESS, ""))) {
        // A damaged list cannot be trusted: the day starts over rather than the game stopping.
        engine::logLine("The stored daily quests are damaged; starting a new list");
        StartNewDailyQuest();
        return;
    }
    SaveDailyQuest();
    if (!store.hasKey(KEY_REACHY)) store.setInt(KEY_REACHY, ReachYTargetExponent());
}

// Reads pieces split by spaces, such as "3,12,False": type 3, progress 12, reward not yet taken.
// Empty text yields no pieces and fails the count of five at the end.
bool DailyQuestManager::load(const std::string& text) {
    std::istringstream pieces(text);
    std::string piece;
    std::vector<DailyQuestDatas*> list;
    while (pieces >> piece) {
        std::istringstream fields(piece);
        std::string type, progress, received;
        if (!std::getline(fields, type, ',') || !std::getline(fields, progress, ',') ||
            !std::getline(fields, received, ','))
            return false;
        int t = -1, p = 0;
        try {
            size_t used = 0;
            t = std::stoi(type, &used);
            // stoi stops at the first character that is not a digit, so "12x" would pass as 12
            // without this check; text with no number, or one too large, throws instead.
            if (used != type.size()) return false;
            p = std::stoi(progress, &used);
            if (used != progress.size()) return false;
        } catch (const std::exception&) {
            return false;
        }
        // Find's result is used below without a null test, so the range must be checked before the
        // cast.
        if (t < 0 || t > 6) return false;
        if (p < 0 || p > kMaxProgress) return false;  // progress that play cannot reach
        std::string lower;
        for (char c : received) lower += static_cast<char>(std::tolower(c));
        if (lower != "true" && lower != "false") return false;
        DailyQuestDatas* d = Find(static_cast<QuestType>(t));
        // Quests are filled in while later pieces are still unread, so a failed load can leave
        // some changed. Init then starts a new list, whose reset clears them; dailyQuests itself
        // is replaced only on success.
        d->progress = p;
        d->isRecieved = lower == "true";
        list.push_back(d);
    }
    if (list.size() != 5) return false;
    dailyQuests = std::move(list);
    return true;
}

void DailyQuestManager::StartNewDailyQuest() {
    resetAll();
    listExists_ = true;
    daily_features::OnQuestDayRollOver();
    auto& store = platform::settings();
    store.remove(KEY_REACHY);
    store.setInt(KEY_REACHY, ReachYTargetExponent());
    store.remove(KEY_DAILY_QUEST_PROGRESS);
    TimeFromEventHelper::OnEventExecute(KEY_DAILY_QUEST);
    createDailyQuest();
    SaveDailyQuest();
    daily_features::OnQuestListRenewed();
}

// Three fixed quests and one from each of two pairs make five, the count that load insists on;
// changing it here alone would make every stored list fail to load.
void DailyQuestManager::createDailyQuest() {
    dailyQuests = {&CompleteAll, &ReachY, &MergeXTimes};
    engine::Random& rng = world() ? world()->rng : engine::World::require().rng;
    dailyQuests.push_back(rng.value() > 0.5f ? &UseHammer : &UseSpanner);
    dailyQuests.push_back(rng.value() > 0.5f ? &VideoSpin : &WatchVideo);
}

void DailyQuestManager::SaveDailyQuest() {
    std::string text;
    for (const DailyQuestDatas* d : dailyQuests)
        text += std::to_string(static_cast<int>(d->type)) + "," + std::to_string(d->progress) +
                "," + (d->isRecieved ? "True" : "False") + " ";
    platform::settings().setText(KEY_DAILY_QUEST_PROGRESS, text);
}

engine::Task DailyQuestManager::RefreshLoop() {
    co_await engine::WaitRealtime{3.f};
    for (;;) {
        if (TimeFromEventHelper::MeetConditionToExecuteNextEvent(KEY_DAILY_QUEST) ||
            !platform::settings().hasKey(KEY_DAILY_QUEST_PROGRESS))
            StartNewDailyQuest();
        core::hook<IGameBar>().RefreshNoticePauseAtGame();
        co_await engine::WaitRealtime{10.f};
    }
}

void DailyQuestManager::IncreaseProgress(QuestType t, int amount) {
    // Raised before the recount, so the event that finishes a quest also moves the all-quests
    // progress. A quest outside today's list is raised too, but is neither counted nor saved.
    if (t != QuestType::All) Find(t)->IncreaseProgress(amount);
    CompleteAll.progress = AllDailyQuestProgress();
    SaveDailyQuest();
    core::hook<IGameBar>().RefreshNoticePauseAtGame();
}

void DailyQuestManager::OnMerge(int amount) {
    IncreaseProgress(QuestType::MergexTimes, amount);
}
void DailyQuestManager::OnReachY() {
    IncreaseProgress(QuestType::ReachY, 1);
}
void DailyQuestManager::OnUseHammer() {
    IncreaseProgress(QuestType::UseHammer, 1);
}
void DailyQuestManager::OnUseSpanner() {
    IncreaseProgress(QuestType::UseSpanner, 1);
}
void DailyQuestManager::OnWatchVideoRewardToSpin() {
    IncreaseProgress(QuestType::VideoSpin, 1);
}
void DailyQuestManager::OnWatchVideoReward() {
    IncreaseProgress(QuestType::WatchVideo, 1);
}

// Only marks the reward as taken and saves that; it neither pays the reward nor tests that the
// quest is complete, which is left to the caller.
void DailyQuestManager::ReceiveReward(QuestType t) {
    Find(t)->isRecieved = true;
    TrackingManager::TrackEvent("dailyQuestRecieve");
    SaveDailyQuest();
}

int DailyQuestManager::AllDailyQuestProgress() const {
    int n = 0;
    for (const DailyQuestDatas* d : dailyQuests)
        if (d->IsCompleteAll()) ++n;
    return n;
}

bool DailyQuestManager::SomethingToRecieved() const {
    // No list exists until Init or StartNewDailyQuest has run, so nothing can be waiting before
    // that.
    if (!listExists_) return false;
    for (const DailyQuestDatas* d : dailyQuests)
        if (d->IsCompleteAll() && !d->isRecieved) return true;
    return false;
}
