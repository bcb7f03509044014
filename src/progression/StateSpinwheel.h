#pragma once
// "Spinwheel": the wheel of eight prizes. Up to three spins a day, each paid by a rewarded
// video; the prize a spin lands on is drawn from the world's seeded generator before the
// wheel turns, so a seed reproduces it.
#include <vector>

#include "screens/PopupLook.h"

class SpinWheel;
class SpinWheelArrow;
class Prize;

class StateSpinwheel : public PopupBase {
  public:
    static constexpr const char* AUTO_SHOW_SPIN_WHEEL = "AutoShowSpinWheel";
    static constexpr const char* VIDEO_PLACEMENT = "freeSpin";

    StateSpinwheel();

    SpinWheel* spinWheel = nullptr;
    SpinWheelArrow* arrow = nullptr;
    /// The spin button and the spins-left text; the button always shows, and says why when it
    /// cannot spin.
    engine::UINode* bottomPanel = nullptr;
    PopupButton* spinButton = nullptr;
    engine::Label* spinsLeftText = nullptr;
    const std::vector<Prize*>& Prizes() const;

    /// The prize the wheel last stopped on, or -1 while it spins and before any spin.
    int LastPrize() const { return lastPrize_; }
    bool IsSpinning() const;

    /// The prize position for a draw r in [0, 1): the first whose running sum of chances
    /// passes r. Chances that add up to less than 1 give the last prize with a chance.
    static int DrawPrize(float r);

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void OnKeyBack() override;
    void UpdateTheme() override;
    /// Closing waits while a spin or its video runs.
    void OnCloseClicked() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

    /// The spin button: a spin for a rewarded video.
    void OnSpinVideoClicked();
    /// Start a spin; the game reaches it only through the video, with `isVIP` false.
    void OnSpinClicked(bool isVIP);
    void OnStartSpin();
    void OnFinishSpin(int itemNumber, bool isVIP);
    void OnBackClicked() {}

  private:
    void startSpeedUp();

    uint64_t speedUp_ = 0;
    char finishDelay_ = 0;  ///< the key of the pending end-of-spin delay
    bool videoPending_ = false;
    int lastPrize_ = -1;
};
