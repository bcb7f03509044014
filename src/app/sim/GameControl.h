#pragma once
// Everything the simulator needs to know about the game's lifecycle (modes, the end of a
// game, popups, starting over) in one place, so that it follows the lifecycle as it grows.
#include "core/Constant.h"

class GameManager;
class StateManager;

namespace app::sim {

/// The game in progress is over.
bool gameOver(GameManager& gm);
/// The board and the screens are at rest: no shot, merge, removal or popup animation runs.
bool atRest(GameManager& gm);
/// Answer the top popup the way a player who declines every offer would: through its
/// decline button (its close button where it has no other).
void declinePopups(StateManager* sm);
/// Stand in for a tap on a screen the game does not have yet (tap to play, the achievement
/// popup's close). True when it moved the game on, so the board needs settling again.
bool standIn(GameManager& gm);
/// Let a timed offer on the game screen (the piggy bank's) run out at once, as its countdown
/// would end it: a player who declines every offer never takes it, and while it shows the
/// waiting blocks do not count towards the next riding diamond.
void lapseOffers();
/// Close a full-screen interstitial as a player's close does; true if one was showing.
bool closeAds();
/// Choose the mode of the games that start from now on.
void setMode(GameManager& gm, Gamemode mode);
/// Start a new game in the chosen mode.
void startNextGame(GameManager& gm);

}  // namespace app::sim
