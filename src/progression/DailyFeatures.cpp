#include "progression/DailyFeatures.h"

#include "core/Hook.h"
#include "core/IDailyFeatures.h"
#include "data/TimeFromEventHelper.h"
#include "progression/DailyQuestManager.h"
#include "progression/PiggyBankController.h"
#include "progression/SpinwheelTimeVerify.h"
#include "progression/StateDailyGoal.h"
#include "progression/StateDailyReward.h"
#include "screens/StateManager.h"

namespace daily_features {

namespace {
class DailyFeatures : public IDailyFeatures {
  public:
    bool HasQuestRewardWaiting() override {
        DailyQuestManager* q = DailyQuestManager::TryInstance();
        return q && q->SomethingToRecieved();
    }
    bool IsDailyRewardDue() override {
        return TimeFromEventHelper::MeetConditionToExecuteNextEvent(
            StateDailyReward::DAILY_REWARD_KEY, [] { StateDailyReward::OnSkip(); });
    }
    bool CanSpinWheel() override { return SpinwheelTimeVerify::CanSpin(); }
    int PiggyBankProgress() override { return PiggyBankController::GetPiggybankProgress(); }
};
}  // namespace

void Install(StateManager& sm) {
    core::provide<IDailyFeatures>(std::make_shared<DailyFeatures>());
    (void)sm;
    // An existing manager is kept, since a second one would bring its own quest state and refresh
    // loop.
    if (!DailyQuestManager::TryInstance()) engine::World::require().root().add<DailyQuestManager>();
    sm.AddPopup<StateDailyReward>();
    sm.AddPopup<StateDailyGoal>();
}

void OnQuestDayRollOver() {
    StateManager* sm = StateManager::instance();
    if (!sm) return;
    // The cast gives null for a missing popup as well as for one of another type.
    if (auto* goal = dynamic_cast<StateDailyGoal*>(sm->FindPopup("DailyGoal")))
        goal->OnRefreshDailyGoal();
}

void OnQuestListRenewed() {
    StateManager* sm = StateManager::instance();
    if (!sm) return;
    if (auto* goal = dynamic_cast<StateDailyGoal*>(sm->FindPopup("DailyGoal")))
        goal->OnQuestListRenewed();
    sm->UpdateNoticeBadges();
}

}  // namespace daily_features
