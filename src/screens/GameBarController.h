#pragma once
// The strip along the top that stays over the board and most popups: the score and the best
// score with their crowns, the diamond counter with its shop tab, the free-diamond video
// button, the pause button, which turns into a close button while a popup is open, and the
// promotion of the maker's new game once its icon has shown. Every
// reward and charge of diamonds and free boosters goes through it, with its animations.
#include <string>

#include "core/IGameBar.h"
#include "engine/Coroutine.h"
#include "engine/ui/Controls.h"
#include "engine/ui/UINode.h"
#include "engine/ui/Widgets.h"
#include "framework/ExtensionMethods.h"

class PopupButton;

class GameBarController : public engine::UINode, public IGameBar {
  public:
    GameBarController();
    ~GameBarController() override;
    /// Build the bar on `canvas` and make it the world's game bar.
    static GameBarController& Create(engine::Canvas& canvas);
    /// The bar of the current world, or null.
    static GameBarController* instance();

    // --- parts ---
    engine::UINode* top;  ///< the strip, below the safe area's top edge
    engine::UINode* ScorePartCanvasGroup;
    engine::Label* scoreText;
    engine::Label* bestText;
    /// Names the mode while Time is played; the board alone does not tell the two apart.
    engine::Label* modeText;
    engine::Icon* crownScore;
    engine::Icon* crownBest;
    PopupButton* shopDiamondButton;  ///< "OnShopDiamondClicked": the counter's tab
    engine::Counter* txtDiamondValue;
    engine::Image* shopDiamonPlus;
    PopupButton* freeDiamond;  ///< "OnFreeDiamondClicked"
    engine::UINode* rtPauseButton;
    PopupButton* ButtonPause;  ///< "OnPauseClicked"
    engine::Badge* noticePause;
    engine::Label* diamondVolumeText;
    engine::Label* hammerVolumeText;
    engine::Label* spannerVolumeText;
    engine::Image* hammer;
    engine::Image* spanner;
    engine::UINode* imgFade;  ///< the reward flash, over the whole screen
    engine::Image* imgDiamondEffectBackgroud;
    engine::Image* imgGlow;
    engine::Image* imgShadow;
    engine::Image* strip;
    /// The promotion, right of the pause button: hidden until `canShowPromo` (and during the
    /// tutorial). The new-game button is placed in `promoHolder`, under the "NEW" mark.
    engine::UINode* promoSlot;
    engine::Image* promoFrame;
    engine::UINode* promoHolder;
    engine::Image* promoBadge;
    /// The new game's icon has been shown: the promotion button shows from now on.
    bool canShowPromo = false;
    /// The promotion button shows (it fades in once `canShowPromo` is set).
    bool IsPromoShowing() const { return promoShown_; }
    /// The crowns' colour while no record is being beaten.
    engine::Color normal;

    /// The counter's icon: where flying diamonds arrive.
    engine::UINode* diamond() const;
    /// The pause button shows its close picture.
    bool IsPauseClose() const { return isClose_; }
    /// Diamonds paid whose pictures are still on their way to the counter.
    int PendingDiamonds() const { return pending_; }

    // --- IGameBar ---
    bool IsPauseButtonInteractable() override;
    void ShowPauseButton() override;
    void HidePauseButton() override;
    void UpdatePauseSprite(bool isClose) override;
    void ShowScorePartCanvasGroup() override;
    void HideScorePartCanvasGroup() override;
    void UpdateTheme() override;
    void SetScoreText(const std::string& text) override;
    void SetBestText(const std::string& text) override;
    void OnBeatTheBest(bool isRestore) override;
    void OnReplay() override;
    void OnPause() override;
    void HideCrownScore() override;
    void CheckVisibleHighScore() override;
    void IncreaseDiamond(int volume, bool isLessThanNormal, bool playSound) override;
    void DecreaseDiamond(int volume) override;
    void IncreaseHammer(int amount, bool withOffset) override;
    void IncreaseSpanner(int amount, bool withOffset) override;
    void IncreaseDiamondStepOne(int volume, bool isLessThanNormal) override;
    void FlyCollectedDiamond(engine::Vec3 worldPosition) override;
    void RefreshDiamondCounter() override;
    void ShowDiamondShopPlusPanel() override;
    void HideDiamondShopPlusPanel() override;
    void FinishTutorial() override;

    void ShowScorePart();
    void RefreshNoticePause();
    void RefreshNoticePauseAtGame() override;

    // --- buttons ---
    /// Over the game: pause; over the start-from choice: the choice's close. Hidden over a
    /// popup, whose card has the one close; should it be pressed there, it is that close.
    void OnPauseClicked();
    void OnShopDiamondClicked();
    void OnFreeDiamondClicked();

    /// Slide an element of the bar in or out from its slot.
    static void Show(engine::UINode& rect, eDirection direction, float delay);
    static void Hide(engine::UINode& rect, eDirection direction, float delay);

    void onCreated() override;
    void onStart() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

  private:
    void build();
    /// The balance less what is still flying.
    double counterTarget() const;
    void showAmount(engine::Label& text, int amount, bool fadeOut);
    void refreshPromo();
    void DoAnimIncreaseDiamond(bool isSound, bool firstStageOnly = false);
    void showBooster(engine::Image& picture, engine::Label& text, engine::Vec2 origin, int amount,
                     bool withOffset, float offsetX);
    void tintCrown(engine::Icon& crown, engine::Color to, float duration);
    engine::Task C_CountPayout(int volume, bool isLessThanNormal);
    engine::Task C_BeatTheBest(bool isRestore);

    bool isClose_ = false;
    bool promoShown_ = false;
    int pending_ = 0;
    int payouts_ = 0;
    engine::Vec2 hammerOriginPos, spannerOriginPos;
    engine::Vec2 hammerOriginSizeDelta, spannerOriginSizeDelta;
    char crownSequence_ = 0;  ///< key of the crown's running sequence
};
