#pragma once
// "DailyGoal": the day's five quests with their bars, and the claim panel that presents each
// newly completed quest (the plain reward, or three times for a video).
#include <vector>

#include "engine/Coroutine.h"
#include "engine/ui/Controls.h"
#include "progression/DailyQuestManager.h"
#include "screens/PopupLook.h"

class BlockUI;

/// One quest row.
class DailyQuestUI : public engine::Image {
  public:
    DailyQuestUI();
    engine::Icon* icon;
    engine::Image* tool;  ///< the hammer or spanner picture of the tools' quests
    BlockUI* block;
    engine::Label* description;
    engine::Label* rewardText;
    engine::Image* barBack;
    engine::Image* bar;
    engine::Label* progressText;
    PopupButton* claimButton;  ///< "OnClicked": the row's own claim
    engine::Icon* claimedMark;
    engine::Icon* DiamondAdditive;
    engine::Icon* Light;
    DailyQuestDatas* data = nullptr;
    /// The progress the bar shows; -1: not drawn since the last reset.
    int progress = -1;
    float barValue = 0;

    void UpdateDisplay(DailyQuestDatas* d);
    /// Animate the bar to the quest's progress; true when an animation started.
    bool UpdateProgress();
    void DoAnimComplete();
    void OnRefreshDailyGoal() { progress = -1; }
    void OnClicked();
    void ApplyTheme(const PopupPalette& p);

  private:
    void setBar(float v);
    void setText(int shown);
    char barKey_ = 0;
};

class StateDailyGoal : public PopupBase {
  public:
    StateDailyGoal();
    std::vector<DailyQuestUI*> DailyQuestUis;
    engine::Image* Transparent = nullptr;  ///< the claim panel
    engine::UINode* VideoRewardButton = nullptr;
    PopupButton* VideoReward = nullptr;
    engine::UINode* ClaimButton = nullptr;
    DailyQuestDatas* currentQuestData = nullptr;
    /// The first row the check sequence visits.
    int countState = 1;

    void OnEnter(bool isAnim) override;
    void OnKeyBack() override {}
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

    void RefreshUI();
    void OnRefreshDailyGoal();
    /// The quest model built a new day's list.
    void OnQuestListRenewed();
    void OnClaimClicked();
    void OnMultipleClicked();
    /// The claim panel is showing a quest.
    bool PanelOpen() const { return panelOpen_; }

  private:
    engine::Task CheckSequence();
    void ShowQuestCompletePanel(DailyQuestDatas* d);
    /// Pay `amount` for the open panel's quest and mark it claimed.
    void claim(int amount, bool isLessThanNormal, bool playSound);
    void AfterClaim();
    int rowIndexOf(const DailyQuestDatas* d) const;
    engine::Label* panelTitle_ = nullptr;
    engine::Label* panelReward_ = nullptr;
    engine::Image* panelCard_ = nullptr;
    PopupButton* claim_ = nullptr;
    bool panelOpen_ = false;
};
