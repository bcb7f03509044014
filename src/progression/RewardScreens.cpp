/*
 * Wires the reward popups into a world that must already exist: the piggy bank is provided and the
 * wheel's clock joins the root node before the popups and the piggy bank buttons are set up.
 */
#include "progression/RewardScreens.h"

#include "engine/World.h"
#include "progression/PiggyBankController.h"
#include "progression/SpinwheelTimeVerify.h"
#include "progression/StateChooseSkin.h"
#include "progression/StatePiggyBank.h"
#include "progression/StateSpinwheel.h"
#include "screens/StateManager.h"

namespace reward_screens {

void Install(StateManager& sm) {
    PiggyBankController::Provide();
    SpinwheelTimeVerify::UpdateTimeToNextSpin();
    engine::World::require().root().add<SpinwheelClock>();
    sm.AddPopup<StateSpinwheel>();
    sm.AddPopup<StatePiggyBank>();
    sm.AddPopup<StateChooseSkin>();
    sm.UpdateButtonPiggyBanks();
}

}  // namespace reward_screens
