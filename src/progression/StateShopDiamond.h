#pragma once
// "ShopDiamond": where every place short of diamonds sends the player; free diamonds for a
// video, once per opening.
#include "screens/PopupLook.h"

class StateShopDiamond : public PopupBase {
  public:
    static constexpr int VIDEO_DIAMOND = 100;
    StateShopDiamond();
    engine::UINode* RewardedVideoPart = nullptr;
    PopupButton* RewardedVideo = nullptr;
    engine::Label* videoDiamond = nullptr;

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void OnKeyBack() override {}
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }
    void DiamondVideoWatch();

  private:
    engine::Icon* picture_ = nullptr;
    engine::Label* text_ = nullptr;
    engine::Label* gone_ = nullptr;
};
