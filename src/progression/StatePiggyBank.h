#pragma once
// "PiggyBank": the bank, its fill towards 2000 and, once it is ready, the countdown to the
// moment it is emptied. Leaving the popup after that moment empties the bank.
#include "data/TimeFromEventHelper.h"
#include "screens/PopupLook.h"

class StatePiggyBank : public PopupBase {
  public:
    static constexpr const char* AUTO_SHOW_PIGGY_BANK = "AutoShowPiggyBank";

    StatePiggyBank();

    /// When the bank will be emptied.
    EventTime timeNextEvent;
    /// The popup was opened (the countdown runs only then).
    bool isIn = false;

    engine::UINode* fullPictures = nullptr;
    engine::UINode* notFullPictures = nullptr;
    engine::UINode* canNotBuyGroup = nullptr;
    engine::UINode* canBuyGroup = nullptr;
    engine::Label* progressText = nullptr;
    engine::Image* progressFill = nullptr;
    engine::Label* countdownText = nullptr;

    /// "4:23:5:9": days, hours, minutes and seconds, without leading zeros.
    static std::string CountdownText(int64_t seconds);

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void OnCompleteExit() override;
    void OnKeyBack() override { OnCloseClicked(); }
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

  private:
    engine::Image* track_ = nullptr;
    engine::Image* threshold_ = nullptr;
    engine::Label* total_ = nullptr;
    engine::Label* hint_ = nullptr;
    engine::Label* ready_ = nullptr;
    engine::Label* emptiesIn_ = nullptr;
};
