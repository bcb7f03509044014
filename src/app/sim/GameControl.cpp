#include "app/sim/GameControl.h"

#include "gameplay/Block.h"
#include "gameplay/GameManager.h"
#include "screens/ScreenCommands.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"

namespace app::sim {

bool gameOver(GameManager& gm) {
    return gm.GameState() == State::End;
}

bool atRest(GameManager& gm) {
    return !gm.IsBusy() && screensAtRest();
}

void declinePopups(StateManager* sm) {
    if (sm && !sm->ShowingPopups().empty()) sm->ExitPopUpAll();
}

bool standIn(GameManager& gm) {
    // What a player's taps on screens the game does not have yet would do.
    switch (gm.GameState()) {
        case State::TouchToPlay:
            // A player who is offered bigger first blocks takes the free one, then taps.
            if (StateManager* sm = StateManager::instance();
                sm && sm->stateGame->IsStartFromShowing())
                sm->stateGame->OnCloseClicked();
            else if (!gm.IsBusy())
                gm.TapToPlay();
            return true;
        case State::Remove:
            gm.RemoveBlockAfterAchievement();
            return true;
        default:
            return false;
    }
}

void setMode(GameManager& gm, Gamemode mode) {
    if (gm.gameMode == mode) return;
    gm.SetMode(mode);
    gm.SwitchMode();
}

void startNextGame(GameManager& gm) {
    gm.Restart(0, 0);
}

}  // namespace app::sim
