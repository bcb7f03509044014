#pragma once
// Switching between Classic and Time from the home screen and the mode choice, and the rule
// that says whether Time is open to the player.
#include "core/Constant.h"

namespace mode_switch {
/// Time counts as unlocked once bought, or once the player has ever played it (a saved Time
/// game or any best Time number).
bool IsTimeUnlocked();
/// The price of the unlock in diamonds (remote value).
int UnlockPrice();
/// Store the leaving mode's bests and game, record `mode`, clear the game screen's prompts and
/// load the new mode's saved game (or a fresh one).
void SwitchTo(Gamemode mode);
/// A promotion of `mode` was tapped (the house banner): go and play it as the home screen's
/// mode buttons do, from play or from home. A locked Time opens its unlock offer first; over
/// the pause screen the mode choice opens; over any other popup the tap changes nothing.
void PlayFromPromotion(Gamemode mode);
/// Charge the unlock and store it: the sound, the spend event, the wallet, the flag and the
/// event. The caller checked the balance.
void BuyTimeUnlock();
}  // namespace mode_switch
