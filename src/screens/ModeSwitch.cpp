#include "screens/ModeSwitch.h"

#include "analytics/RemoteConfigManager.h"
#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IGameBar.h"
#include "core/ISpendEvents.h"
#include "data/GameData.h"
#include "framework/AudioSystem.h"
#include "gameplay/GameManager.h"
#include "platform/SettingsStore.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"

namespace mode_switch {

bool IsTimeUnlocked() {
    return GameData::IsTimeModeUnlocked() || !GameData::GetGameDataTimeMode().empty() ||
           GameData::GetHighNumTime() > 0;
}

int UnlockPrice() {
    return RemoteConfigManager::instance().priceChallengeMode;
}

void SwitchTo(Gamemode mode) {
    GameManager* gm = GameManager::TryInstance();
    if (!gm) return;
    // The mode is recorded and the game screen reset before SwitchMode runs. Without a state
    // manager only the reset is skipped.
    gm->SetMode(mode);
    if (StateManager* sm = StateManager::instance()) sm->stateGame->Reset();
    gm->SwitchMode();
}

void PlayFromPromotion(Gamemode mode) {
    StateManager* sm = StateManager::instance();
    GameManager* gm = GameManager::TryInstance();
    if (!sm || !gm || !GameManager::IsTutorialFinished()) return;
    if (mode == Gamemode::Time && !IsTimeUnlocked()) {
        sm->LoadPopup("ChallengeLocked");
        return;
    }
    const auto& showing = sm->ShowingPopups();
    if (showing.size() == 1 && showing[0]->name() == "Pause") {
        sm->LoadPopup("ChooseMode");
        return;
    }
    // Nothing switches under a shot in flight, the start-from choice or another popup.
    const bool atHome = showing.size() == 1 && showing[0] == sm->stateHome;
    if ((!showing.empty() && !atHome) || gm->IsBusy() || sm->isBusy ||
        sm->stateGame->IsStartFromShowing())
        return;
    if (atHome) sm->ExitPopUp();
    if (gm->gameMode != mode) SwitchTo(mode);
}

void BuyTimeUnlock() {
    // Read once, so the amount logged and the amount charged are the same.
    const int price = UnlockPrice();
    AudioSystem::playEffect("Mystery");
    core::hook<ISpendEvents>().LogSpendCreditsEvent("unlockChallenge", price);
    // One commit: a kill between the two must not take the diamonds and leave the mode locked.
    platform::settings().transaction([&] {
        core::hook<IGameBar>().DecreaseDiamond(price);
        GameData::UnlockTimeMode();
    });
    TrackingManager::TrackEvent("UnlockedChallenge");
}

}  // namespace mode_switch
