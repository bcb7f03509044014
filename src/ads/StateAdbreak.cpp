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

StateAdbreak::StateAdbreak() : GameState("AdBreak") {
    part1 = moveablePanel->add<engine::Image>("Part1", engine::Color(0.12f, 0.12f, 0.16f, 0.96f));
    auto* panel = static_cast<engine::Image*>(part1);
    panel->cornerRadius = 48;
    part1->sizeDelta = {820, 420};
    part1Text = part1->add<engine::Label>("Text", "AD BREAK", 72);
    part1Text->sizeDelta = {760, 110};
    part1Text->anchoredPosition = {0, 90};
    auto* sub = part1->add<engine::Label>("Subtitle", "A word from our sponsor", 40);
    sub->sizeDelta = {760, 70};
    sub->anchoredPosition = {0, 0};
    sub->color.a = 0.75f;
    bar_ = part1->add<engine::Image>("Bar", engine::Color(1, 1, 1, 0.18f));
    bar_->sizeDelta = {kBarWidth, kBarHeight};
    bar_->anchoredPosition = {0, -110};
    bar_->cornerRadius = kBarHeight / 2;
    imgFill = bar_->add<engine::Image>("Fill", engine::Color::hex(0xffd23f));
    imgFill->anchorMin = imgFill->anchorMax = {0, 0.5f};
    imgFill->pivot = {0, 0.5f};
    imgFill->cornerRadius = kBarHeight / 2;
    setFill(0);
}

void StateAdbreak::setFill(float fill) {
    fill_ = std::clamp(fill, 0.f, 1.f);
    imgFill->sizeDelta = {kBarWidth * fill_, kBarHeight};
}

void StateAdbreak::UpdateTheme() {}

void StateAdbreak::OnEnter(bool isAnim) {
    StateManager* sm = StateManager::instance();
    if (sm && sm->stateGame) sm->stateGame->DisableTouch();
    if (startTask_) StopCoroutine(startTask_);
    startCount = false;
    startTask_ = StartCoroutine(C_StartCount());
    part1->anchoredPosition = {0, 0};
    part1Text->color.a = 1;
    setFill(0);
    showAdTimer = 0;
    if (engine::World* w = world()) w->time.timeScale = 0;
    GameState::OnEnter(isAnim);
    AudioSystem::playEffect("AdBreak");
    core::hook<IGameBar>().HidePauseButton();
}

engine::Task StateAdbreak::C_StartCount() {
    co_await engine::WaitRealtime{START_DELAY};
    startTask_ = 0;
    startCount = true;
}

void StateAdbreak::onUpdate() {
    if (!startCount) return;
    showAdTimer += world()->time.unscaledDeltaTime;
    setFill(showAdTimer / COUNTDOWN);
    if (showAdTimer <= COUNTDOWN) return;
    startCount = false;
    AdsManager::instance().ShowInterstitial(
        [](bool) {
            if (StateManager* sm = StateManager::instance()) {
                sm->ExitPopUp();
                sm->ResetAdBreakTime();
            }
        },
        "adBreak");
}

void StateAdbreak::OnExit(bool isAnim) {
    GameState::OnExit(isAnim);
    startCount = false;
    if (startTask_) StopCoroutine(startTask_);
    startTask_ = 0;
    StateManager* sm = StateManager::instance();
    if (sm && sm->stateGame) sm->stateGame->ActiveTouch();
    core::hook<IGameBar>().ShowPauseButton();
}

}  // namespace AFramework::Ads
