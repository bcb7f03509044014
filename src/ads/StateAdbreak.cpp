#include "ads/StateAdbreak.h"

#include <algorithm>

#include "ads/AdsManager.h"
#include "core/Hook.h"
#include "core/IGameBar.h"
#include "engine/World.h"
#include "engine/ui/Widgets.h"
#include "framework/AudioSystem.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"

namespace AFramework::Ads {

namespace {
constexpr float kBarWidth = 640, kBarHeight = 28;
}

StateAdbreak::StateAdbreak() : PopupBase("AdBreak", "AD BREAK", {900, 480}) {
    // The announcement is the card; its title is the text that fades.
    part1 = card;
    part1Text = title;
    subtitle_ =
        popup_look::AddLabel(*content, "Subtitle", "A word from our sponsor", popup_look::TEXT_PX);
    subtitle_->place({0.5f, 1}, {0, -40}, {740, 70});
    bar_ = content->add<engine::Image>("Bar");
    bar_->place({0.5f, 0}, {0, 60}, {kBarWidth, kBarHeight});
    bar_->cornerRadius = kBarHeight / 2;
    imgFill = bar_->add<engine::Image>("Fill");
    imgFill->anchorMin = imgFill->anchorMax = {0, 0.5f};
    imgFill->pivot = {0, 0.5f};
    imgFill->cornerRadius = kBarHeight / 2;
    setFill(0);
    UpdateTheme();
}

void StateAdbreak::setFill(float fill) {
    fill_ = std::clamp(fill, 0.f, 1.f);
    imgFill->sizeDelta = {kBarWidth * fill_, kBarHeight};
}

void StateAdbreak::UpdateTheme() {
    PopupBase::UpdateTheme();
    const PopupPalette p = PopupPalette::Current();
    subtitle_->color = p.subtext;
    bar_->color = p.title.withAlpha(0.15f);
    imgFill->color = p.highlight;
}

void StateAdbreak::OnEnter(bool isAnim) {
    StateManager* sm = StateManager::instance();
    if (sm && sm->stateGame) sm->stateGame->DisableTouch();
    if (startTask_) StopCoroutine(startTask_);
    startCount = false;
    requested_ = false;
    closeButton->setActive(true);
    startTask_ = StartCoroutine(C_StartCount());
    part1Text->color.a = 1;
    setFill(0);
    showAdTimer = 0;
    if (engine::World* w = world()) w->time.timeScale = 0;
    PopupBase::OnEnter(isAnim);
    AudioSystem::playEffect("AdBreak");
    core::hook<IGameBar>().HidePauseButton();
}

engine::Task StateAdbreak::C_StartCount() {
    co_await engine::WaitRealtime{START_DELAY};
    // The task is about to finish, so its handle is cleared and OnExit has nothing to stop.
    startTask_ = 0;
    startCount = true;
}

void StateAdbreak::onUpdate() {
    if (!startCount) return;
    showAdTimer += world()->time.unscaledDeltaTime;
    setFill(showAdTimer / COUNTDOWN);
    if (showAdTimer <= COUNTDOWN) return;
    startCount = false;
    requested_ = true;
    closeButton->setActive(false);
    AdsManager::instance().ShowInterstitial(
        [](bool) {
            // Found again: the ad network may answer after this scene is gone.
            if (StateManager* sm = StateManager::instance()) {
                GameState* self = sm->FindPopup("AdBreak");
                if (!self || !self->isShowing) return;
                sm->ExitPopUp();
                sm->ResetAdBreakTime();
            }
        },
        "adBreak");
}

void StateAdbreak::OnCloseClicked() {
    if (requested_) return;
    if (StateManager* sm = StateManager::instance()) {
        sm->ExitPopUp();
        sm->ResetAdBreakTime();
    }
}

bool StateAdbreak::CloseByPlayer() {
    if (requested_) return false;
    OnCloseClicked();
    return true;
}

void StateAdbreak::OnExit(bool isAnim) {
    PopupBase::OnExit(isAnim);
    startCount = false;
    if (startTask_) StopCoroutine(startTask_);
    startTask_ = 0;
    StateManager* sm = StateManager::instance();
    if (sm && sm->stateGame) sm->stateGame->ActiveTouch();
    core::hook<IGameBar>().ShowPauseButton();
}

}  // namespace AFramework::Ads
