#pragma once
// The ad break: a short announced interruption during play. The announcement counts down
// for 0.3 s + 0.9 s of real time, then an interstitial shows; the popup closes when it ends
// (at once when none can be shown). Until the ad is asked for, its close skips the break.
#include "screens/PopupLook.h"

namespace AFramework::Ads {

class StateAdbreak : public PopupBase {
  public:
    static constexpr float START_DELAY = 0.3f;
    static constexpr float COUNTDOWN = 0.9f;

    StateAdbreak();

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }
    /// The close on the card: the break is skipped (no ad) and its clock starts over.
    void OnCloseClicked() override;
    /// Refused once the ad is asked for: the break then ends with its ad.
    bool CloseByPlayer() override;

    /// The countdown bar's fill, 0..1.
    float FillAmount() const { return fill_; }

    engine::UINode* part1;
    engine::Label* part1Text;
    engine::Image* imgFill;
    float showAdTimer = 0;
    bool startCount = false;

  private:
    engine::Task C_StartCount();
    void setFill(float fill);

    engine::Image* bar_;
    engine::Label* subtitle_;
    float fill_ = 0;
    uint64_t startTask_ = 0;
    bool requested_ = false;
};

}  // namespace AFramework::Ads
