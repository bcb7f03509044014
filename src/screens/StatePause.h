#pragma once
// "Pause": opened from the game bar during play. Sound and vibration, the way home, a
// restart (confirmed once the game is worth keeping) and the entries to the other screens.
#include "engine/ui/Controls.h"
#include "screens/PopupLook.h"

class StatePause : public PopupBase {
  public:
    StatePause();

    engine::Badge* imgDailyRewardNotiDot = nullptr;
    engine::Badge* imgDailyQuestNotiDot = nullptr;
    engine::Toggle* soundToggle = nullptr;
    engine::Toggle* vibrateToggle = nullptr;
    engine::Toggle* patternsToggle = nullptr;
    engine::Toggle* largeTextToggle = nullptr;
    /// The restart confirmation: hidden (transparent, passing touches) or shown.
    engine::Image* RestartConfirm = nullptr;
    engine::Image* RectRestartConfirm = nullptr;
    /// The number the restart button hands over (0 keeps the normal start).
    double highestNum = 0;
    /// A restart started from this screen is under way.
    bool chooseNewGame = false;
    /// A game whose highest number reached this asks before it is thrown away.
    static constexpr double CONFIRM_FROM = 512;

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void OnCompleteExit() override;
    void UpdateTheme() override;
    void OnCloseClicked() override;

    /// The daily-reward and daily-quest badges from what is waiting now.
    void UpdateNotices();
    bool IsRestartConfirmShowing() const;
    void HideRestartConfirm();

    /// Back to the game, as the game bar's close does.
    void OnResumeClicked();
    void OnSoundButtonClicked();
    void OnVibrateButtonClicked();
    /// A motif on every block for its colour, for players who tell colours apart poorly.
    void OnPatternsClicked();
    /// Every popup's texts a quarter larger.
    void OnLargeTextClicked();
    void OnReplayClicked(int highestNum);
    void OnRestartConfirmYesClick();
    void OnRestartConfirmNoClick();
    void OnHomeClicked();
    void OnChooseModeClicked();
    void OnChooseSkinClicked();
    void OnRecordClicked();
    void OnDailyRewardClicked();
    void OnDailyQuestClicked();
    void OnLeaderBoardButtonClicked();
    void OnMailClicked();

  private:
    void showRestartConfirm();
    void restart();
    void refreshIcons();
    static constexpr int kRows = 4;
    static constexpr float kRowStep = 104;
    /// How much lower than with two settings rows the rest of the card starts.
    static constexpr float kRowsShift = 50 + kRowStep * (kRows - 1) - 180;
    engine::Label* labels_[kRows] = {};
    engine::Toggle* toggles_[kRows] = {};
    engine::Label* confirmText_ = nullptr;
    std::vector<PopupButton*> buttons_;
    std::vector<engine::Label*> captions_;
    bool confirmShowing_ = false;
};
