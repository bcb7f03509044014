#include "app/sim/GameControl.h"

#include "gameplay/Block.h"
#include "gameplay/GameManager.h"
#include "screens/ScreenCommands.h"
#include "screens/StateManager.h"

namespace app::sim {

namespace {
bool anyColumnAccepts(GameManager& gm) {
    for (int c = 0; c < Constant::MAX_COLLUMN; ++c)
        if (gm.CheckShoot(c, gm.GetHighestRowToShoot(c))) return true;
    return false;
}

bool row6Full(GameManager& gm) {
    for (int c = 0; c < Constant::MAX_COLLUMN; ++c) {
        Block* b = gm.blocks[c][6];
        if (!b || b->isCoin) return false;
    }
    return true;
}
}  // namespace

bool gameOver(GameManager& gm) {
    if (gm.GameState() == State::End) return true;
    // Until the game ends itself, apply the Classic end rule here.
    if (gm.gameMode == Gamemode::Classic && row6Full(gm)) return true;
    return !gm.previewBlock || !anyColumnAccepts(gm);
}

bool atRest(GameManager& gm) {
    return !gm.IsBusy() && gm.GameState() != State::PrepareToRemove &&
           gm.GameState() != State::Remove && screensAtRest();
}

void declinePopups(StateManager* sm) {
    if (sm && !sm->ShowingPopups().empty()) sm->ExitPopUpAll();
}

void setMode(GameManager& gm, Gamemode mode) {
    gm.gameMode = mode;
}

void startNextGame(GameManager& gm) {
    gm.StartNewGame();
}

}  // namespace app::sim
