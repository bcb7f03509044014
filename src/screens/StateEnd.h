#pragma once
// "End": the result screen. The score and the best count up; replay, rating, leaderboards,
// mail to support, sharing, free diamonds for a video and the piggy bank.
#include "screens/PopupLook.h"

class SmallSkinUIElement;
class ButtonPiggyBank;

class StateEnd : public PopupBase {
  public:
    StateEnd();

    engine::Label* txtScore = nullptr;
    engine::Label* txtBest = nullptr;
    engine::Label* txtGameOver = nullptr;
    engine::Label* txtScoreTitle = nullptr;
    PopupButton* RewardVideo = nullptr;
    PopupButton* ButtonPiggyBank = nullptr;
    engine::UINode* shareRects[2] = {};
    /// What a share earns, under the share buttons while the free-share skin is on offer.
    SmallSkinUIElement* smallSkin = nullptr;
    bool chooseNewGame = false;

    void OnEnter(bool isAnim) override;
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }
    /// The close button: a new game starts under the home screen.
    void OnCloseClicked() override;
    /// The card has no close button; the game bar's close over it is this screen's close.
    bool CloseByPlayer() override {
        OnCloseClicked();
        return true;
    }

    void UpdateFreeSkinShare();
    void OnReplayClicked();
    void OnRatingClicked();
    void OnLeaderBoardClicked();
    void OnMailClick();
    void OnShareClicked(int network);
    void OnFreeDiamondClicked();
    void OnPiggyBankClicked();
    /// The mail draft to support: "mailto:" with the subject and the player's details.
    static std::string MailAddress();

  private:
    engine::Task CountScore();
    std::vector<PopupButton*> buttons_;
    std::vector<engine::Label*> captions_;
    ::ButtonPiggyBank* piggyLook_ = nullptr;
    double score_ = 0, best_ = 0;
};
