#pragma once
// The game screen around the board (`StateGame` provides it): the tap-to-play prompt, the
// start-from choice, the tutorial look, the collected diamonds and the piggy-bank offer.
// Without it the board waits for a tap that nothing answers.
#include "engine/Math.h"

class IGameScreen {
  public:
    virtual ~IGameScreen() = default;
    /// The player tapped to play; the game screen answers with SetState(Playing) later.
    virtual void OnTapToPlay() {}
    /// The in-game piggy-bank offer panel is open.
    virtual bool PiggyOfferOpen() { return false; }
    /// Show the tap-to-play prompt, or the start-from choice instead.
    virtual void ShowTapToPlay() {}
    virtual void ShowStartFrom() {}
    virtual bool IsStartFromShowing() { return false; }
    /// Fade the prompts away (the tutorial starts).
    virtual void HideTapToPlay() {}
    /// Both prompts transparent at once (a new game from home or the mode choice).
    virtual void Reset() {}
    /// The tutorial look: no booster or piggy-bank buttons; and back.
    virtual void OnTutorial() {}
    virtual void OnFinishTutorial() {}
    /// A riding diamond, already in the wallet, was collected at a world position.
    virtual void IncreaseSingleDiamond(engine::Vec3 worldPosition) { (void)worldPosition; }
    /// Refresh the booster buttons' counts and prices for `useTimes` paid uses of each.
    virtual void UpdateBoosterButtons(int hammerUses, int spannerUses) {
        (void)hammerUses, (void)spannerUses;
    }
};
