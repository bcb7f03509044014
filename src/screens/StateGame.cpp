#include "screens/StateGame.h"

#include "engine/World.h"

StateGame::StateGame() : GameState("Game") {
    // The board shows through: no dimming, and touches go to the surface, not the background.
    alpha = 0.f;
    background->raycastTarget = false;
    panelTouch_ = add<engine::UINode>("PanelTouch");
    panelTouch_->stretch();
    panelTouch_->raycastTarget = true;
}

void StateGame::ActiveTouch() {
    panelTouch_->raycastTarget = true;
}
void StateGame::DisableTouch() {
    panelTouch_->raycastTarget = false;
}
bool StateGame::IsTouchActive() const {
    return panelTouch_->raycastTarget;
}

void StateGame::OnEnter(bool) {
    isShowing = true;
    setCanvasEnabled(true);
    if (engine::World* w = world() ? world() : engine::World::current()) w->time.timeScale = 1.f;
    ActiveTouch();
}

void StateGame::OnExit(bool) {
    isShowing = false;
    DisableTouch();
}

void StateGame::Reset() {
    // The screen shows no prompts of its own yet.
}
