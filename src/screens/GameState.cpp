/*
 * Brings a screen in and out by sliding its panel and fading the background behind it, and
 * switches the screen's layer off once the animated exit has played out. Both directions work from
 * the home anchors kept by Init, so a screen that places its panel itself calls Init before it is
 * opened or closed. Interstitials take a separate path: a screen raises isPrepareToShowInter, and
 * ShowInter or ShowInterToGame uses that request up.
 */
#include "screens/GameState.h"

#include "core/Constant.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "engine/NodeTweens.h"
#include "engine/World.h"
#include "framework/ExtensionMethods.h"
#include "screens/StateManager.h"

GameState::GameState(std::string name) : engine::UINode(std::move(name)) {
    stretch();
    background = add<engine::Image>("Background", engine::Color(0, 0, 0, 0));
    background->stretch();
    moveablePanel = add<engine::UINode>("Panel");
    moveablePanel->stretch();
    alpha = Constant::DEFAULT_BACKGROUND_OPACITY;
}

void GameState::Init() {
    anchorMin_ = moveablePanel->anchorMin;
    anchorMax_ = moveablePanel->anchorMax;
}

void GameState::setCanvasEnabled(bool enabled) {
    canvasEnabled_ = enabled;
    groupAlpha = enabled ? 1.f : 0.f;
    blocksRaycasts = enabled;
}

void GameState::OnEnter(bool isAnim) {
    isShowing = true;
    setCanvasEnabled(true);
    // A fade still running from the last exit would otherwise end in OnCompleteExit and
    // switch off a screen that has just been opened again.
    engine::killTweens(*background);
    if (isAnim) {
        engine::DOFade(*background, alpha, BACKGROUND_FADE_DURATION).SetUpdate(true);
        ExtensionMethods::Show(
            *moveablePanel, eDirection::Top, anchorMin_, anchorMax_, [this] { OnFinishAnimIn(); },
            {}, engine::Ease::OutBack, PANEL_SLIDE_DURATION, 0.f);
    } else {
        background->color.a = alpha;
        // A slide still running would go on moving the panel after its anchors are set, so it is
        // stopped first.
        engine::killTweens(*moveablePanel);
        moveablePanel->anchorMin = anchorMin_;
        moveablePanel->anchorMax = anchorMax_;
    }
}

void GameState::OnExit(bool isAnim) {
    isShowing = false;
    if (isAnim) {
        ExtensionMethods::Hide(*moveablePanel, eDirection::Top, anchorMin_, anchorMax_, {},
                               engine::Ease::InBack, {}, 0.f, PANEL_SLIDE_DURATION);
        engine::killTweens(*background);
        // The fade waits for the panel to leave: it starts at 0.3 s and ends at 0.45 s, and only
        // then does OnCompleteExit turn the layer off.
        engine::DOFade(*background, 0.f, BACKGROUND_FADE_DURATION)
            .SetDelay(PANEL_SLIDE_DURATION)
            .SetUpdate(true)
            .OnComplete([this] { OnCompleteExit(); });
    } else {
        engine::killTweens(*moveablePanel);
        moveablePanel->anchorMin = anchorMin_ + engine::Vec2{1, 1};
        moveablePanel->anchorMax = anchorMax_ + engine::Vec2{1, 1};
    }
}

void GameState::OnCompleteExit() {
    setCanvasEnabled(false);
}

void GameState::ShowInter() {
    requestInter(false);
}
void GameState::ShowInterToGame() {
    requestInter(true);
}

void GameState::requestInter(bool resumeTime) {
    if (!isPrepareToShowInter) return;
    // Cleared before the manager is asked, so a request that is turned down is dropped and not
    // kept for the next call.
    isPrepareToShowInter = false;
    StateManager* manager = StateManager::instance();
    if (!manager || !manager->CanShowInter()) return;
    IAds& ads = core::hook<IAds>();
    ads.ShowMessageOverlay("LOADING SPONSOR MESSAGE...");
    engine::World* w = world() ? world() : engine::World::current();
    ads.DelayShowInters(
        [w, resumeTime](bool) {
            if (resumeTime && w) w->time.timeScale = 1.f;
        },
        "changeState");
}
