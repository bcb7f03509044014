#pragma once
// The screen and popup manager: owns the game screen and every popup, opens popups by name
// over the game, keeps the input shield, the game bar's pause button and score part in step
// with the popup list, and runs the rating and ad-break clocks. One per world.
#include <memory>
#include <string>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Node.h"
#include "screens/GameState.h"

namespace engine {
class Canvas;
class Shield;
class World;
}  // namespace engine

class IPiggyBankButton;
class StateGame;

class StateManager : public engine::Node {
  public:
    /// The canvas order of the screens: above the board, below the game bar's canvas (the
    /// world's main canvas) so the bar's pause button stays usable over popups.
    static constexpr int SCREENS_SORTING_ORDER = 50;
    /// The shield lies above everything and swallows every touch while it is on.
    static constexpr int SHIELD_SORTING_ORDER = 1000;
    /// How long input stays shielded after a popup opens or closes.
    static constexpr float SHIELD_DURATION = 0.4f;
    /// A booster use pushes the next ad break at least this far away.
    static constexpr float AD_BREAK_AFTER_BOOSTER = 20.f;

    /// Build the manager, its canvases and the game screen into `world`, and enter the game
    /// screen. A second call returns the manager that exists.
    static StateManager& Create(engine::World& world);
    /// The manager of the current world, or null.
    static StateManager* instance();

    StateManager();
    ~StateManager() override;

    // --- screens ---
    /// Take a popup into the manager: it joins the screens' canvas, records its home anchors
    /// and stays hidden until opened. Returns null (and logs) when its name is taken.
    GameState* AddPopup(std::unique_ptr<GameState> popup);
    template <class T, class... Args>
    T* AddPopup(Args&&... args) {
        return static_cast<T*>(AddPopup(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    /// The popup with this name, or null.
    GameState* FindPopup(const std::string& name) const;

    std::vector<GameState*> states;
    std::vector<GameState*> popups;
    StateGame* stateGame = nullptr;
    GameState* stateHome = nullptr;
    GameState* statePause = nullptr;
    GameState* stateEnd = nullptr;
    GameState* stateContinue = nullptr;
    GameState* stateRecord = nullptr;
    GameState* stateDailyGoal = nullptr;
    GameState* currentGameState = nullptr;
    /// The name of the base screen.
    static constexpr const char* defaultGameStateName = "Game";

    /// Popups showing now, bottom first; the last one is on top and gets input.
    const std::vector<GameState*>& ShowingPopups() const { return showingPopups; }

    // --- popups ---
    /// Open the named popup over the others. A name already showing is ignored, so a double
    /// tap cannot stack a popup twice; an unknown name is logged and ignored. True when the
    /// popup was opened.
    bool LoadPopup(const std::string& name);
    /// Take the top popup down. This is only the removal a popup's own close ends with; what a
    /// player's close does besides is the popup's CloseByPlayer.
    void ExitPopUp();
    /// Take every showing popup down at once, none of them running its own close.
    void ExitPopUpAll();
    /// The top popup's name, or "" when none shows.
    std::string CurrentPopupName() const;
    /// The base screen's name: "Game".
    std::string CurrentStateName() const;

    // --- input shield ---
    void EnableShield();
    void DisableShield();
    bool IsShieldEnabled() const;

    /// The device back key: over a popup the player's close of the top one (CloseByPlayer);
    /// else handed to the base screen, whose handler does nothing. The keyboard's and
    /// controller's back key presses the game bar's pause button where it can (KeyboardControl).
    void HandleBackKey();

    // --- theme and linked parts ---
    void UpdateTheme();
    void UpdateButtonPiggyBanks();
    /// Redraw the quest and reward badges of the home and pause screens: a claim or a new day
    /// may have changed them while another popup lay on top.
    void UpdateNoticeBadges();
    /// Piggy-bank buttons register while they exist.
    void AddPiggyBankButton(IPiggyBankButton* button);
    void RemovePiggyBankButton(IPiggyBankButton* button);

    // --- clocks ---
    bool CanShowRating() const;
    void ResetRatingTime() { durationFromRating = 0; }
    bool CanShowAdBreak() const;
    void ResetAdBreakTime();
    void AfterUseBooster();
    /// An interstitial is ready to show.
    bool CanShowInter() const;
    void ShowAdBreak();
    void CheckAndShowAdBreak();
    double DurationFromAdBreak() const { return durationFromAdBreak; }
    void SetDurationFromAdBreak(double seconds) { durationFromAdBreak = seconds; }
    double DurationFromRating() const { return durationFromRating; }

    bool isBusy = false;
    bool isInGame = true;

    /// No screen panel or background is animating and no shield release is pending.
    bool IsAtRest() const;

    /// The canvas the screens live on.
    engine::Canvas* screenCanvas() const { return screenCanvas_; }

    void onStart() override;
    void onUpdate() override;

  private:
    void build(engine::World& world);
    void UpdatePauseButtonAfterAppend();
    void UpdatePauseButtonBeforeRemove();
    void UncoverGame();
    engine::Task C_ReleaseAfterOpen();
    engine::Task C_AfterExit();
    engine::Task C_AfterExitAll(GameState* top, std::vector<GameState*> closing);

    std::vector<GameState*> showingPopups;
    engine::Canvas* screenCanvas_ = nullptr;
    engine::Canvas* shieldCanvas_ = nullptr;
    engine::Shield* imgShield = nullptr;
    std::shared_ptr<class IPopupRequests> requests_;
    std::vector<IPiggyBankButton*> piggyBankButtons_;
    // Sums of frame times: in float they drift by a tenth of a second in five minutes.
    double durationFromAdBreak = 0;
    double durationFromRating = 0;
};
