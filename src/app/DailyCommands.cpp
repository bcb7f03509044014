/*
 * Adds the day's quests and the daily reward to every dump the driver prints. Registration only
 * stores a callback; the quest and reward state is read afresh when a dump runs, with questId
 * turning each quest type into its text.
 */
#include "app/DailyCommands.h"

#include "app/Driver.h"
#include "progression/DailyQuestManager.h"
#include "progression/StateDailyReward.h"

namespace app {

namespace {
const char* questId(QuestType t) {
    switch (t) {
        case QuestType::All:
            return "All";
        case QuestType::ReachY:
            return "ReachY";
        case QuestType::WatchVideo:
            return "WatchVideo";
        case QuestType::MergexTimes:
            return "MergexTimes";
        case QuestType::UseHammer:
            return "UseHammer";
        case QuestType::UseSpanner:
            return "UseSpanner";
        case QuestType::VideoSpin:
            return "VideoSpin";
    }
    return "?";
}
}  // namespace

void registerDailyCommands(Driver& driver) {
    driver.addDumpField([](nlohmann::json& j) {
        nlohmann::json list = nlohmann::json::array();
        // With no quest manager the list stays empty, so "quests" is still an array.
        if (DailyQuestManager* q = DailyQuestManager::TryInstance())
            for (const DailyQuestDatas* d : q->DailyQuests())
                list.push_back({{"id", questId(d->type)},
                                {"progress", d->progress},
                                {"target", d->max},
                                {"claimed", d->isRecieved}});
        j["quests"] = list;
        // The remainder keeps the day within a week: day 9 prints as 2.
        j["dailyReward"] = {{"day", StateDailyReward::GetDayOfDailyReward() % 7},
                            {"claimable", StateDailyReward::IsDue()}};
    });
}

}  // namespace app
