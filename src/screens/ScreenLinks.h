#pragma once
// How the screen manager reaches parts of the game that it does not own: the game bar, the
// piggy-bank buttons, the play controller, the profile store, the ad manager and the skins.
// Each of them plugs itself in when it exists; until then the defaults below keep the
// screens working on their own.
#include <functional>
#include <optional>
#include <string>

#include "engine/Math.h"

/// The game bar as the screen manager drives it (GameBarController implements it).
class IGameBar {
  public:
    virtual ~IGameBar() = default;
    /// The pause button counts as showing while it is interactable.
    virtual bool IsPauseButtonInteractable() const = 0;
    virtual void ShowPauseButton() = 0;
    virtual void HidePauseButton() = 0;
    /// The close picture over popups, the pause picture over the game.
    virtual void UpdatePauseSprite(bool isClose) = 0;
    /// Fade the score part in or out over 0.2 s (unscaled).
    virtual void ShowScorePartCanvasGroup() = 0;
    virtual void HideScorePartCanvasGroup() = 0;
    virtual void UpdateTheme() = 0;
};

/// A piggy-bank button on some screen (ButtonPiggyBank implements it).
class IPiggyBankButton {
  public:
    virtual ~IPiggyBankButton() = default;
    virtual void UpdateProgress() = 0;
};

/// Calls into the play controller, the profile store, the ad manager, the skins and the home
/// screen. Per world; replace a member when its owner arrives.
struct ScreenHooks {
    // Play controller (GameManager).
    /// GameManager.isPause: the controller skips its frame work while a popup shows.
    std::function<void(bool)> setPause = [](bool) {};
    /// Forget every end-of-turn popup the controller has prepared.
    std::function<void()> dropPreparedPopups = [] {};
    /// The player is idle; ad breaks wait.
    std::function<bool()> isLongRest = [] { return false; };
    std::function<void()> updateTheme = [] {};

    // Profile store (GameData). No tutorial exists yet, so it counts as finished.
    std::function<bool()> isFinishTutorial = [] { return true; };
    std::function<bool()> isRated = [] { return false; };

    // Ad manager. Nothing to show until it exists.
    std::function<bool()> isInterstitialAvailable = [] { return false; };
    /// MessageOverlay.Show(text); stops game time.
    std::function<void(const std::string&)> showMessageOverlay = [](const std::string&) {};
    /// AdsManager.DelayShowInters(callback, placement); the callback is always called once.
    std::function<void(std::function<void(bool)>, const std::string&)> delayShowInters =
        [](std::function<void(bool)> done, const std::string&) {
            if (done) done(false);
        };

    // Skins: the camera's clear colour of the current skin; none keeps the camera's own.
    std::function<std::optional<engine::Color>()> backgroundColor = [] {
        return std::optional<engine::Color>();
    };

    // Home screen: refresh its daily-quest badge (called whenever a popup closes).
    std::function<void()> updateDailyQuestNoti = [] {};

    /// The hooks of the current world.
    static ScreenHooks& current();
};

/// Remote values read by the screen manager at the moment of use. The built-in defaults live
/// here and nowhere else; remote configuration overwrites the fields once it has fetched.
struct ScreenRemoteValues {
    static constexpr float DEFAULT_RATING_COOLDOWN_TIME = 1200.f;
    static constexpr float DEFAULT_AD_BREAK_COOLDOWN_TIME = 300.f;

    /// Seconds between two rating prompts.
    float ratingCooldownTime = DEFAULT_RATING_COOLDOWN_TIME;
    /// Seconds of play between two ad breaks.
    float adBreakCooldownTime = DEFAULT_AD_BREAK_COOLDOWN_TIME;

    /// The values of the current world.
    static ScreenRemoteValues& current();
};
