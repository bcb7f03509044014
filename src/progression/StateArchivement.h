#pragma once
// "Archivement": the range of new numbers rose. The new largest number the launcher can bring,
// the smallest one that leaves; closing it clears the blocks below the range.
#include "engine/Coroutine.h"
#include "screens/PopupLook.h"

class BlockUI;

class StateArchivement : public PopupBase {
  public:
    StateArchivement();
    BlockUI* blockAddedUIPrev = nullptr;
    BlockUI* blockAddedUINew = nullptr;
    BlockUI* blockAddedUINext = nullptr;
    BlockUI* blockEliUI = nullptr;
    BlockUI* blockEliUINext = nullptr;
    engine::UINode* panelPhase2 = nullptr;

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void OnCloseClicked() override { Back(); }
    void Back();
    void EnablePanelPhase2();

  private:
    engine::Task Opening();
    engine::Label* addedText_ = nullptr;
    engine::Label* leavesText_ = nullptr;
    PopupButton* ok_ = nullptr;
    void UpdateTheme() override;
};
