#pragma once
// "DoubleChance": the player made the board's highest number once more; a video doubles the
// highest block.
#include "screens/PopupLook.h"

class BlockUI;

class StateDoubleChance : public PopupBase {
  public:
    StateDoubleChance();
    BlockUI* blockUI = nullptr;
    PopupButton* doubleBlock = nullptr;             ///< the video option
    PopupButton* doubleBlockWithDiamond = nullptr;  ///< kept hidden: a video only
    engine::Label* txtDiamondCost = nullptr;
    engine::Label* txtLine1 = nullptr;

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }
    void OnOkClicked();
    void Back();
    void OnCloseClicked() override { Back(); }
};
