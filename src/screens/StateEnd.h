#pragma once
// "End": the result screen. The score and the best count up; replay, rating, leaderboards,
// mail to support, sharing, free diamonds for a video and the piggy bank.
#include "screens/PopupLook.h"

class SmallSkinUIElement;
class ButtonPiggyBank;
class BlockUI;
class NewBestBurst;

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
    /// "NEW BEST" over the score, shown (with a burst) when this game beat the mode's best.
    engine::Image* newBestBanner = nullptr;
    engine::Label* txtHighestTitle = nullptr;
    /// The highest block the game reached.
    BlockUI* highestBlock = nullptr;
    /// What a share earns, under the share buttons while the free-share skin is on offer.
    SmallSkinUIElement* smallSkin = nullptr;
    bool chooseNewGame = false;

    void OnEnter(bool isAnim) override;
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }
    /// The close button: a new game starts under the home screen.
    void OnCloseClicked() override;

    void UpdateFreeSkinShare();
    void OnReplayClicked();
    void OnRatingClicked();
    void OnLeaderBoardClicked();
    void OnMailClick();
    void OnShareClicked(int network);
    void OnFreeDiamondClicked();
    void OnPiggyBankClicked();
    /// The game just ended reached the mode's best: the game stores its score as the best the
    /// moment it is lost, so a score at the stored best is a new best.
    static bool IsNewBest();
    /// The share buttons' labels, one per network of "share.targets".
    static const char* ShareLabel(int network);
    /// The mail draft to support: "mailto:" with the subject and the player's details.
    static std::string MailAddress();

  private:
    engine::Task CountScore();
    void CelebrateNewBest();
    std::vector<PopupButton*> buttons_;
    std::vector<engine::Label*> captions_;
    ::ButtonPiggyBank* piggyLook_ = nullptr;
    double score_ = 0, best_ = 0;
    bool newBest_ = false;
    engine::Label* bestTitle_ = nullptr;
    engine::Label* newBestText_ = nullptr;
    PopupButton* shareButtons_[2] = {};
    NewBestBurst* burst_ = nullptr;
};
