#pragma once
// "Continue": the board is lost and a continue is on offer: revive by video or by diamonds,
// or give up.
#include "screens/PopupLook.h"

class StateContinue : public PopupBase {
  public:
    StateContinue();

    int price = 100;
    int video = 0;                    ///< above 0 when the video option is offered
    engine::UINode* Part1 = nullptr;  ///< the video and the diamond option
    engine::UINode* Part2 = nullptr;  ///< the diamond option alone
    engine::Label* Price00 = nullptr;
    engine::Label* Price01 = nullptr;
    engine::Label* txtContinue = nullptr;

    /// Read the offer for the continues used so far; true when one is on offer.
    bool CheckAndUpdateCanShowContinue();

    void OnEnter(bool isAnim) override;
    void UpdateTheme() override;
    void OnCloseClicked() override;

    void OnPlayOnClicked();
    void OnContinueWithCoinClicked();
    void OnNothanksClicked();

  private:
    std::vector<PopupButton*> buttons_;
    engine::Icon* clock_ = nullptr;
};
