#pragma once
// The flow screens around the board: home, mode choice, the Time unlock, pause, records and
// the rating prompt.
class StateManager;

/// Give the screen manager the flow screens.
void AddFlowScreens(StateManager& sm);
