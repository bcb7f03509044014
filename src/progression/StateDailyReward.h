#pragma once
// "DailyReward": the seven-day calendar. One claim a UTC day, doubled for a video; a missed
// day starts the calendar over at day 1.
#include <array>
#include <vector>

#include "screens/PopupLook.h"

enum class RewardType : int { Diamond = 0, Hammer = 1, Spanner = 2 };

struct Reward {
    RewardType type = RewardType::Diamond;
    int quality = 0;  ///< the quantity
};

/// One day: a single reward, or a bundle of diamonds, hammers and spanners in that order.
struct DailyReward {
    std::vector<Reward> rewards;
};

struct DailyRewardDatas {
    std::vector<DailyReward> dailyRewards;
    /// The game's seven days.
    static const DailyRewardDatas& Authored();
};

enum class DailyRewardItemStatus : int { NOTCLAIM = 0, CLAIMING = 1, CLAIMED = 2 };

/// One day's tile.
class DailyRewardItem : public engine::Image {
  public:
    explicit DailyRewardItem(int day);
    engine::Label* dayText;
    engine::Icon* icon;
    engine::Image* tool;  ///< the hammer or spanner picture, in place of the icon
    engine::Label* quantityText;
    engine::Icon* claimedMark;
    engine::UINode* bundle = nullptr;  ///< the last day's several rewards, side by side
    std::vector<engine::Label*> bundleTexts;
    std::vector<engine::Icon*> bundleIcons;
    bool isToday = false;
    DailyRewardItemStatus status = DailyRewardItemStatus::NOTCLAIM;
    void Init(const DailyReward& d);
    void UpdateStatus(DailyRewardItemStatus t);
    void ApplyTheme(const PopupPalette& p);
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

  private:
    PopupPalette palette_;
};

class StateDailyReward : public PopupBase {
  public:
    static constexpr int MULTIPLE_TIME = 2;
    static constexpr const char* DAILY_REWARD_KEY = "DailyReward";
    static constexpr const char* DAY_KEY = "DailyRewardDay";
    /// More claims than thousands of years of days give: a larger count is damage.
    static constexpr int kMaxDayCount = 1000000;

    StateDailyReward();
    std::vector<DailyRewardItem*> DailyRewardItems;
    PopupButton* MultipleButton = nullptr;
    PopupButton* ClaimButton = nullptr;
    engine::Label* ReceivedText = nullptr;

    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void OnKeyBack() override {}
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

    void OnClaimClick();
    void OnMultipleClick();
    void Claim(bool isMultiple);
    static int GetDayOfDailyReward();
    static void UpdateDayOfDailyReward();
    /// A whole day went by without a claim: the calendar starts over.
    static void OnSkip();
    /// A claim is due now (a new UTC day since the last one).
    static bool IsDue();

  private:
    void UpdateStatus(bool received);
};
