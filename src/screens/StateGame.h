#pragma once
// The game screen: the base screen that lies over the board for the whole run. It carries the
// board's touch surface, the tap-to-play prompt, the start-from choice, the hammer, spanner and
// piggy-bank buttons beside the board and the in-game piggy-bank video offer.
#include <string>
#include <vector>

#include "core/IGameScreen.h"
#include "engine/Coroutine.h"
#include "engine/Prefab.h"
#include "engine/ui/Controls.h"
#include "screens/GameState.h"
#include "screens/ScreenLinks.h"

class BlockUI;
class PopupButton;

/// A booster's button beside the board: its tool, and its price or its free uses.
class BoosterButton;

class StateGame : public GameState, public IGameScreen, public IPiggyBankButton {
  public:
    enum class StateGameState { None = 0, StartFrom = 1, TapToPLay = 2, Play = 3 };

    StateGame();
    ~StateGame() override;

    /// The full-screen surface through which the player aims and shoots. The board binds its
    /// onPointerDown, onDrag and onPointerUp hooks and reads the point from the world's input.
    engine::UINode* touchSurface() const { return panelTouch_; }
    /// Switch touch on or off (the surface's hit-testing).
    void ActiveTouch();
    void DisableTouch();
    bool IsTouchActive() const;

    // --- GameState ---
    /// Shows the screen at once (no panel animation) and lets the game clock run again.
    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void OnKeyBack() override {}
    void UpdateTheme() override;

    // --- IGameScreen ---
    void OnTapToPlay() override;
    bool PiggyOfferOpen() override;
    void ShowTapToPlay() override;
    void ShowStartFrom() override;
    bool IsStartFromShowing() override { return gState == StateGameState::StartFrom; }
    void HideTapToPlay() override;
    void Reset() override;
    void OnTutorial() override;
    void OnFinishTutorial() override;
    void IncreaseSingleDiamond(engine::Vec3 worldPosition) override;
    void UpdateBoosterButtons(int hammerUses, int spannerUses) override;

    /// The prompts are fading or the tap is playing them away.
    bool IsAnimating() const;
    /// Both booster buttons refresh for the game's use counts.
    void RefreshBoosters();

    // --- buttons ---
    /// The bar's close button while the choice shows: start from the first element.
    void OnCloseClicked();
    void StartFromElementClicked(int index);
    void StartClicked();
    void OnHammerClicked();
    void OnSpannerClicked();
    /// While the offer shows, its video; otherwise the "PiggyBank" popup.
    void OnPiggyBankClicked();
    /// The offer's card: start its video.
    void OnPiggyBankFreeVideoClicked();

    // --- the piggy-bank offer ---
    void ShowPiggyBankFreeVideo();
    void HidePiggyBankFreeVideo(bool isAnim);
    void AddDiamondToPiggyBank();
    /// The piggy-bank button's progress text.
    void UpdatePiggyProgress();
    void UpdateProgress() override { UpdatePiggyProgress(); }
    /// The bank's shake and its counter jump to their ends (a restart leaves no count behind).
    void CompletePiggyBankAnimations();

    /// The prices of the start-from elements and their numbers (2^(index+1)).
    static const std::vector<int>& startFromIndex();
    static const std::vector<int>& prices();

    StateGameState gState = StateGameState::None;
    int currentIndex = 0;
    int count = 0;
    bool piggyBankStartCountDown = false;
    float piggyBankTimer = 0;
    int piggyBankPrize = 0;
    static constexpr float PiggyBankDiamondDuration = 30.f;

    // --- scene parts ---
    engine::Image* imgBG;
    engine::UINode* partTapToPlay;
    engine::Image* imgTapToPlayBG;
    engine::Label* imgTapToPlayFG;
    engine::UINode* partStartFrom;
    std::vector<BlockUI*> blockUis;
    std::vector<engine::Image*> blockBorders;
    PopupButton* buttonPlay;
    engine::Label* notiText;
    engine::Image* startFromCard;
    engine::Label* startFromTitle;
    PopupButton* ButtonPiggy;  ///< "OnPiggyBankClicked"
    BoosterButton* Booster01;  ///< "OnHammerClicked"
    BoosterButton* Booster02;  ///< "OnSpannerClicked"
    engine::UINode* RectPiggyBankMovePart;
    engine::Label* PiggyBankPrizeText;
    engine::TimerText* CountDownText;
    engine::Image* RectPiggyBank;         ///< the bank picture that takes the diamonds in
    engine::UINode* RectPiggyBankTarget;  ///< where they fly to
    engine::Label* piggyProgressText;
    engine::Button* offerCard;  ///< the whole offer, "OnPiggyBankFreeVideoClicked"
    engine::Image* offerVideo;
    static const engine::Prefab* diamondTemplate();

    void onCreated() override;
    void onStart() override;
    void onUpdate() override;
    /// How much higher than usual the launcher is drawn (canvas pixels).
    float launcherLift() const;
    float rowLift_ = 0;
    bool wantsUpdate() const override { return true; }

  private:
    void refreshPriceAndFrames(int k);
    void startOfferVideo();
    engine::Task C_ShowOfferLater();
    engine::Task C_FlyToBank(int i, bool full);
    engine::UINode* slideFrame(const std::string& name);

    engine::UINode* panelTouch_;
    engine::UINode* hammerFrame_;
    engine::UINode* spannerFrame_;
    engine::UINode* piggyFrame_;
    engine::UINode* offerFrame_;
    engine::Counter* piggyCounter_;
    bool tapping_ = false;
    /// The booster and piggy-bank discs' own colour, and the dim they are shaded by now.
    engine::Color discBase_;
    float discDim_ = 0;
    void shadeDiscs();
    bool homeDue_ = false;  ///< the first entry still owes the player the home screen
    /// The bank's fill before the offer on show paid its prize in; -1 while it has not paid.
    int paidBankFrom_ = -1;
    void openHomeOnce();
};
