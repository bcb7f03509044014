#pragma once
// The game screen around the board (`StateGame` provides it): the tap-to-play prompt, the
// piggy-bank offer and the tutorial hand.
class IGameScreen {
  public:
    virtual ~IGameScreen() = default;
    /// The player tapped to play; the game screen answers with SetState(Playing) later.
    virtual void OnTapToPlay() {}
    /// The in-game piggy-bank offer panel is open.
    virtual bool PiggyOfferOpen() { return false; }
    /// A tutorial shot was fired: the pointing hand goes away.
    virtual void HideTutorialHand() {}
};
