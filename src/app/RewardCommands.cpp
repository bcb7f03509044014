/*
 * Adds the state of the spin wheel, the piggy bank and the skins to the driver's dump. Registering
 * only hands over a callback; the values are looked up each time it runs, so nothing is cached
 * here between dumps.
 */
#include "app/RewardCommands.h"

#include "app/Driver.h"
#include "data/GameData.h"
#include "progression/PiggyBankController.h"
#include "progression/SpinwheelTimeVerify.h"
#include "progression/StateSpinwheel.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"

namespace app {

void registerRewardCommands(Driver& driver) {
    driver.addDumpField([](nlohmann::json& j) {
        nlohmann::json wheel = {{"spinsLeft", SpinwheelTimeVerify::SpinsLeft()},
                                {"spinning", false},
                                {"prize", nullptr}};
        // Without a StateManager or a Spinwheel popup the defaults above stand: not spinning,
        // prize null.
        if (StateManager* sm = StateManager::instance())
            if (auto* w = dynamic_cast<StateSpinwheel*>(sm->FindPopup("Spinwheel"))) {
                wheel["spinning"] = w->IsSpinning();
                // A negative value leaves the prize null; 0 is reported as a prize.
                if (w->LastPrize() >= 0) wheel["prize"] = w->LastPrize();
            }
        j["wheel"] = wheel;
        const bool ready = PiggyBankController::CanBuy();
        j["piggy"] = {{"amount", PiggyBankController::GetPiggybankProgress()},
                      {"ready", ready},
                      {"secondsLeft", ready ? PiggyBankController::SecondsLeft() : 0}};
        nlohmann::json skins = nlohmann::json::array();
        const SkinManager& sm = SkinManager::instance();
        for (const SkinProperty& s : sm.skinProperties) {
            // The order of the tests matters: the skin in use is current even if it is also
            // unlocked, and a price of -1 counts as owned without an unlock in the profile.
            const char* state = s.ID == sm.CurrentSkinProperty().ID ? "current"
                                : GameData::IsSkinUnlocked(s.ID) || s.dimondToUnlock == -1
                                    ? "owned"
                                    : "locked";
            skins.push_back({{"id", s.ID}, {"price", s.dimondToUnlock}, {"state", state}});
        }
        j["skins"] = skins;
    });
}

}  // namespace app
