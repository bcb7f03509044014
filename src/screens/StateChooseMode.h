#pragma once
// "ChooseMode": switch between Classic and Time during a run, and buy the Time unlock.
// "ChallengeLocked": the home screen's offer of the Time unlock.
#include "core/Constant.h"
#include "screens/PopupLook.h"

class StateChooseMode : public PopupBase {
  public:
    StateChooseMode();

    engine::UINode* lockPart = nullptr;    ///< the Time button while locked
    engine::UINode* unlockPart = nullptr;  ///< the Time button once unlocked
    engine::Label* unlockTimeModePrice = nullptr;
    engine::Icon* imgTickNormal = nullptr;
    engine::Icon* imgTickTime = nullptr;
    /// Whether Time was unlocked when the popup was entered; the interstitial after a switch
    /// to Time is asked for only then.
    bool isUnlock = false;

    void OnEnter(bool isAnim) override;
    void OnKeyBack() override {}
    void UpdateTheme() override;

    void OnClassicClicked();
    void OnTimeClicked();
    void OnTimeLockClicked();

  private:
    void switchTo(Gamemode mode);
    void tickAnimation();
    PopupButton* classic_ = nullptr;
    PopupButton* time_ = nullptr;
    PopupButton* timeLock_ = nullptr;
    engine::Label* hint_ = nullptr;
};

class StateChallengeLocked : public PopupBase {
  public:
    StateChallengeLocked();
    engine::Label* textChallengePrice = nullptr;
    void OnEnter(bool isAnim) override;
    void UpdateTheme() override;
    void OnPurchaseChallengeClicked();

  private:
    engine::Label* text_ = nullptr;
    PopupButton* buy_ = nullptr;
};
