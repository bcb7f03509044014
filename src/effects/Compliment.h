#pragma once
// "Compliment": a new highest number at or above the threshold. The praise, 15 diamonds to
// take, or a video that multiplies them by where the sweeping needle stops (x5 to x8).
#include <string>
#include <vector>

#include "screens/PopupLook.h"

class BlockUI;

class Compliment : public PopupBase {
  public:
    Compliment();

    static constexpr int REWARD = 15;
    /// The bar's half extent and the needle's sweep, in the needle's coordinate.
    static constexpr float LIMIT = 560;
    static constexpr float MOVE_LIMIT = 498;
    static const std::vector<std::string>& complimentContents();

    int rewardAmount = REWARD;
    int currentComplimentIndex = -1;
    BlockUI* prevBlockUI = nullptr;
    BlockUI* blockUI = nullptr;
    BlockUI* nextBlockUI = nullptr;
    engine::Label* txtCompliment = nullptr;
    engine::Label* txtMultiple = nullptr;
    engine::Image* Indicator = nullptr;
    PopupButton* btnTriple = nullptr;
    PopupButton* btnClaim = nullptr;

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }
    void OnCloseClicked() override { OnLoseItClicked(); }

    void OnOKClick();
    void OnTripleClick();
    void OnClaimVideoClicked();
    void OnLoseItClicked();
    /// The multiplier under the needle.
    int MultipleIndex() const;
    /// The multiplier for a needle at `p` of the bar (0 left, 1 right), on the big or small bar.
    static int MultiplierAt(float p, bool smallBar);
    /// The needle's x in its coordinate.
    float NeedleX() const;

  private:
    void markInterstitial();
    void closeAfterPay();
    void placeNeedle();
    std::vector<engine::Image*> zones_;
    engine::Image* bar_ = nullptr;
    double needleTime_ = 0;
    bool needlePaused_ = false;
    bool closing_ = false;
};
