#pragma once
// The base of every screen and popup: a full-screen node holding a dimming background and a
// moveable panel. The base gives the slide-in and slide-out of the panel, the background fade
// and the hooks each screen overrides.
#include <string>

#include "engine/ui/UINode.h"
#include "engine/ui/Widgets.h"

class GameState : public engine::UINode {
  public:
    /// `name` is the key by which the screen is opened ("Home", "Pause", ...).
    explicit GameState(std::string name);

    // --- scene parts ---
    /// The panel that slides; placed by normalised anchors. Screens build their content here.
    engine::UINode* moveablePanel;
    /// Full-screen image behind the panel; it also keeps touches off what lies below.
    engine::Image* background;
    /// The background's opacity while the screen shows.
    float alpha = 1.f;
    /// Set by screens that want an interstitial to follow them (see ShowInter).
    bool isPrepareToShowInter = false;
    bool isShowing = false;

    // --- overridable hooks ---
    /// Show the screen: fade the background in and slide the panel down from the top.
    virtual void OnEnter(bool isAnim);
    /// Hide the screen: slide the panel up and fade the background out, then OnCompleteExit.
    virtual void OnExit(bool isAnim);
    /// The exit animation has ended: stop drawing the screen.
    virtual void OnCompleteExit();
    virtual void OnKeyBack() {}
    /// The player's close: what this screen's close button does, whether the one on its card
    /// or the game bar's over it. False, doing nothing, where the screen has none and is left
    /// only through one of its own choices (home is left by Play).
    virtual bool CloseByPlayer() { return false; }
    virtual void UpdateTheme() {}
    /// The panel has arrived at its home anchors.
    virtual void OnFinishAnimIn() {}

    /// Record the panel's current anchors as its home anchors.
    void Init();
    /// If an interstitial was asked for and one is ready: show the loading message and ask the
    /// ad manager for a delayed interstitial.
    void ShowInter();
    /// The same, and the game clock runs again once the ad is over.
    void ShowInterToGame();

    // --- drawing layer ---
    /// While disabled the screen is neither drawn nor hit by touches, but its node stays
    /// active. The layer owns this node's groupAlpha and blocksRaycasts.
    void setCanvasEnabled(bool enabled);
    bool canvasEnabled() const { return canvasEnabled_; }

    engine::Vec2 homeAnchorMin() const { return anchorMin_; }
    engine::Vec2 homeAnchorMax() const { return anchorMax_; }

    static constexpr float BACKGROUND_FADE_DURATION = 0.15f;
    static constexpr float PANEL_SLIDE_DURATION = 0.3f;

  private:
    void requestInter(bool resumeTime);

    engine::Vec2 anchorMin_{0, 0};
    engine::Vec2 anchorMax_{1, 1};
    bool canvasEnabled_ = true;
};
