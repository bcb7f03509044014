#pragma once
// "Home": what a returning player sees first. Play in Classic, the Time button (locked until
// bought), the entries to every side feature with their badges, free diamonds for a video,
// and on entry at most one daily popup opened by itself.
#include "engine/ui/Controls.h"
#include "screens/PopupLook.h"

class ButtonPiggyBank;

class StateHome : public PopupBase {
  public:
    StateHome();

    /// Entries since start-up: the first one, at start-up, is placed without animation.
    int count = 0;
    PopupButton* ButtonChooseModeLock = nullptr;
    PopupButton* ButtonChooseModeUnlock = nullptr;
    PopupButton* RewardedVideo = nullptr;
    engine::Label* textChallengePrice = nullptr;
    engine::Badge* DailyQuestNoti = nullptr;
    engine::Badge* SpinNoti = nullptr;
    /// The piggy-bank entry's fill, marks and glow; its caption shows the fill.
    ButtonPiggyBank* PiggyBank = nullptr;
    /// The lights around the Time button: on once it is unlocked, off once it is used.
    engine::UINode* LightEffectsChallenge = nullptr;
    /// Lights on the Time button.
    static constexpr int CHALLENGE_LIGHTS = 6;

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

    void UpdateDailyQuestNoti();
    void UpdateSpinwheelNoti();
    /// Buy the Time unlock (the caller checked the balance).
    void UnlockChallengeMode();

    void OnPlayClicked();
    void OnChallengeUnlockClicked();
    void OnChallengeLockClicked();
    void OnThemeClicked();
    void OnShopClicked();
    void OnQuestClicked();
    void RecordClicked();
    void OnSpinwheelClicked();
    void OnPiggyBankClicked();
    void OnLeaderboardClicked();
    void OnMailUsClicked();
    void OnFreeDiamondClicked();
    void OnMoreGamesClicked();

    /// Event keys of the daily popups the home screen opens by itself once a UTC day.
    static constexpr const char* AUTO_SHOW_PIGGY_BANK = "AutoShowPiggyBank";
    static constexpr const char* AUTO_SHOW_SPIN_WHEEL = "AutoShowSpinWheel";
    /// The piggy bank opens by itself only from this fill on.
    static constexpr int PIGGY_AUTO_SHOW_PROGRESS = 1500;

  private:
    void showModeButtons();
    void autoShowDailyPopup();

    engine::Label* logo_ = nullptr;
    engine::Label* best_ = nullptr;
    engine::Label* timeBest_ = nullptr;
    PopupButton* play_ = nullptr;
    PopupButton* moreGames_ = nullptr;
    engine::Label* moreGamesCaption_ = nullptr;
    struct Entry {
        PopupButton* button;
        engine::Label* caption;
    };
    std::vector<Entry> entries_;
};
