#pragma once
// A world with the screen manager, a recording game bar and small test popups.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameBar.h"
#include "core/IPlayControl.h"
#include "engine/World.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"
#include "screens/GameState.h"
#include "screens/ScreenLinks.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "support/TempWorld.h"

namespace screens_test {

/// The bar's pause button and pictures as plain flags.
struct FakeBar : IGameBar {
    bool pauseInteractable = true;  // showing during play
    bool closePicture = false;
    int scoreShown = -1;  // -1: never faded, 0: faded out, 1: faded in
    int themes = 0;
    bool IsPauseButtonInteractable() override { return pauseInteractable; }
    void ShowPauseButton() override { pauseInteractable = true; }
    void HidePauseButton() override { pauseInteractable = false; }
    void UpdatePauseSprite(bool isClose) override { closePicture = isClose; }
    void ShowScorePartCanvasGroup() override { scoreShown = 1; }
    void HideScorePartCanvasGroup() override { scoreShown = 0; }
    void UpdateTheme() override { ++themes; }
};

/// The play controller as plain flags and counts.
struct FakePlay : IPlayControl {
    bool paused = false, tutorialFinished = true, longRest = false;
    int drops = 0;
    void SetPause(bool p) override { paused = p; }
    void ResetPrepareToShow() override { ++drops; }
    bool IsLongRest() override { return longRest; }
    bool IsTutorialFinished() override { return tutorialFinished; }
};

/// An ad manager whose answers a test scripts.
struct FakeAds : IAds {
    bool interstitial = false;
    std::function<void(const std::string&)> overlay;
    std::function<void(std::function<void(bool)>, const std::string&)> inters;
    bool IsInterstitialAvailable() override { return interstitial; }
    void ShowMessageOverlay(const std::string& text) override {
        if (overlay) overlay(text);
    }
    void DelayShowInters(std::function<void(bool)> done, const std::string& where) override {
        if (inters)
            inters(std::move(done), where);
        else
            IAds::DelayShowInters(std::move(done), where);
    }
};

/// A popup that counts its hooks and otherwise behaves like the base. Its close, where it has
/// one, leaves it as a plain close button does.
class TestPopup : public GameState {
  public:
    using GameState::GameState;
    int enters = 0, exits = 0, completes = 0, arrivals = 0, keyBacks = 0, closes = 0;
    bool closable = true;
    bool leaves = true;  ///< false: the close refuses for now, as a spinning wheel's does
    std::string opens;   ///< a popup the close opens in this one's place
    bool CloseByPlayer() override {
        if (!closable) return false;
        ++closes;
        if (!leaves) return true;
        StateManager::instance()->ExitPopUp();
        if (!opens.empty()) StateManager::instance()->LoadPopup(opens);
        return true;
    }
    void OnEnter(bool isAnim) override {
        ++enters;
        GameState::OnEnter(isAnim);
    }
    void OnExit(bool isAnim) override {
        ++exits;
        GameState::OnExit(isAnim);
    }
    void OnCompleteExit() override {
        ++completes;
        GameState::OnCompleteExit();
    }
    void OnFinishAnimIn() override { ++arrivals; }
    void OnKeyBack() override { ++keyBacks; }
};

class ScreensTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.f / 60.f;

    FakeBar bar;
    FakePlay play;
    FakeAds ads;
    engine::World world;
    engine::World::Scope scope{world};
    // Before the screen manager reads its first setting.
    testing_support::TempDataFolder data{true};
    StateManager& sm = StateManager::Create(world);

    ScreensTest() {
        core::provideUnowned<IGameBar>(&bar);
        core::provideUnowned<IPlayControl>(&play);
        core::provideUnowned<IAds>(&ads);
        for (const char* name : {"Home", "ChooseMode", "Pause", "Record"}) add(name);
        // As the game's home, left only by its buttons.
        popup("Home")->closable = false;
    }

    TestPopup* add(const std::string& name) { return sm.AddPopup<TestPopup>(name); }
    TestPopup* popup(const std::string& name) {
        return static_cast<TestPopup*>(sm.FindPopup(name));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(kFrame);
    }
    /// Run whole frames for about `s` seconds of real time.
    void run(float s) { frames(static_cast<int>(std::lround(s * 60))); }
    std::vector<std::string> showing() const {
        std::vector<std::string> names;
        for (const GameState* p : sm.ShowingPopups()) names.push_back(p->name());
        return names;
    }
};

}  // namespace screens_test
