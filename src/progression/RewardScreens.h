#pragma once
// The spin wheel, the piggy bank and the skin chooser: their popups, the wheel's daily
// allowance clock and the piggy bank's provider.
class StateManager;

namespace reward_screens {
/// Provide the piggy bank, start the wheel's allowance clock and give the screen manager the
/// "Spinwheel", "PiggyBank" and "ChooseSkin" popups.
void Install(StateManager& sm);
}  // namespace reward_screens
