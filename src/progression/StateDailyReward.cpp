/*
 * Runs a seven-day reward calendar in which a stored count of claims, taken modulo 7, picks both
 * the tile to highlight and the reward to pay. The popup's constructor builds one tile per day and
 * fills it; on entry it asks whether a claim is due and sets the tiles' statuses from the answer.
 * Both buttons end in Claim, the doubled one after an earned video, and Claim pays, stamps the
 * time and raises the count in one transaction. Entering stops scaled time, so the pulse of
 * today's tile and the closing delay run on unscaled time.
 */
#include "progression/StateDailyReward.h"

#include <cmath>

#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IDailyQuests.h"
#include "core/IGameBar.h"
#include "data/TimeFromEventHelper.h"
#include "engine/Concat.h"
#include "engine/Log.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "platform/SettingsStore.h"
#include "screens/Pictures.h"
#include "screens/StateManager.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

// Built on the first call and shared by reference afterwards. The popup reads entries 0 to 6 and
// Claim indexes with count % 7, so the table needs seven entries, each with at least one reward.
const DailyRewardDatas& DailyRewardDatas::Authored() {
    static const DailyRewardDatas d{{
        {{{RewardType::Diamond, 50}}},
        {{{RewardType::Hammer, 1}}},
        {{{RewardType::Diamond, 80}}},
        {{{RewardType::Spanner, 1}}},
        {{{RewardType::Diamond, 120}}},
        {{{RewardType::Hammer, 2}}},
        {{{RewardType::Diamond, 200}, {RewardType::Hammer, 2}, {RewardType::Spanner, 2}}},
    }};
    return d;
}

namespace {
// The tools are our own pictures, the same ones the booster buttons show.
pictures::MeshPtr toolOf(RewardType t) {
    // A diamond gets an empty pointer, which Init takes as the sign to show the font icon instead
    // of a picture.
    switch (t) {
        case RewardType::Hammer:
            return pictures::Hammer();
        case RewardType::Spanner:
            return pictures::Spanner();
        case RewardType::Diamond:
            break;
    }
    return {};
}
}  // namespace

// ---------------------------------------------------------------- DailyRewardItem

DailyRewardItem::DailyRewardItem(int day) : Image("Day" + std::to_string(day)) {
    cornerRadius = 30;
    raycastTarget = false;
    dayText = add<Label>("DayText", "DAY " + std::to_string(day), 34);
    dayText->place({0.5f, 1}, {0, -34}, {220, 50});
    icon = add<Icon>("Icon", icons::Diamond);
    icon->place({0.5f, 0.5f}, {0, 6}, {96, 96});
    tool = add<Image>("Tool");
    tool->raycastTarget = false;
    tool->place({0.5f, 0.5f}, {0, 6}, {100, 100});
    tool->setActive(false);
    quantityText = add<Label>("Quantity", "", 40);
    quantityText->place({0.5f, 0}, {0, 36}, {220, 56});
    claimedMark = add<Icon>("Claimed", icons::Check);
    claimedMark->place({0.5f, 0.5f}, {0, -6}, {110, 110});
    claimedMark->setActive(false);
}

// Called once per tile, from the popup's constructor: a bundle adds child nodes, so a second call
// would stack another set. A day without rewards leaves the tile as constructed.
void DailyRewardItem::Init(const DailyReward& d) {
    if (d.rewards.empty()) return;
    quantityText->text = std::to_string(d.rewards[0].quality);
    if (d.rewards.size() == 1) {
        tool->mesh = toolOf(d.rewards[0].type);
        tool->setActive(tool->mesh != nullptr);
        icon->setActive(tool->mesh == nullptr);
        // The prefix marks tools only: two hammers read "x2", while 50 diamonds stay "50".
        if (tool->mesh) quantityText->text = "x" + quantityText->text;
        return;
    }
    // The bundle: each part side by side, its picture above its amount.
    icon->setActive(false);
    quantityText->setActive(false);
    bundle = add<UINode>("Bundle");
    bundle->stretch();
    // Centres the row on the tile: three parts give left = -230, so the parts stand at x = -230, 0
    // and 230 and the plus signs at -115 and 115.
    const float step = 230, left = -step * 0.5f * static_cast<float>(d.rewards.size() - 1);
    for (size_t i = 0; i < d.rewards.size(); ++i) {
        const Reward& r = d.rewards[i];
        const float x = left + step * static_cast<float>(i);
        auto mesh = toolOf(r.type);
        if (mesh) {
            auto* pic = bundle->add<Image>("Tool");
            pic->mesh = mesh;
            pic->raycastTarget = false;
            pic->place({0.5f, 0.5f}, {x, 6}, {92, 92});
        } else {
            bundleIcons.push_back(bundle->add<Icon>("Icon", icons::Diamond));
            bundleIcons.back()->place({0.5f, 0.5f}, {x, 6}, {92, 92});
        }
        bundleTexts.push_back(bundle->add<Label>(
            "Quantity", mesh ? engine::Concat("x", r.quality) : std::to_string(r.quality), 40));
        bundleTexts.back()->place({0.5f, 0}, {x, 36}, {200, 56});
        if (i + 1 < d.rewards.size()) {
            // The plus signs go into bundleTexts too, so ApplyTheme recolours them together with
            // the amounts.
            bundleTexts.push_back(bundle->add<Label>("Plus", "+", 48));
            bundleTexts.back()->place({0.5f, 0.5f}, {x + step * 0.5f, 6}, {60, 60});
        }
    }
}

// Puts every part back to its unclaimed look first and then hides what a claimed tile doesn't
// show, so any status can follow any other.
void DailyRewardItem::UpdateStatus(DailyRewardItemStatus t) {
    status = t;
    const bool single = bundle == nullptr;
    icon->setActive(single && tool->mesh == nullptr);
    tool->setActive(single && tool->mesh != nullptr);
    quantityText->setActive(single);
    if (bundle) bundle->setActive(true);
    // The pulse can stop at any size; without this reset a tile that is no longer today's would
    // stay enlarged.
    icon->setLocalScale(1);
    tool->setLocalScale(1);
    if (bundle) bundle->setLocalScale(1);
    isToday = false;
    claimedMark->setActive(false);
    if (t == DailyRewardItemStatus::CLAIMED) {
        claimedMark->setActive(true);
        icon->setActive(false);
        tool->setActive(false);
        quantityText->setActive(false);
        if (bundle) bundle->setActive(false);
    } else if (t == DailyRewardItemStatus::CLAIMING) {
        isToday = true;
    }
    ApplyTheme(palette_);
}

// Keeps the palette so that UpdateStatus can recolour the tile when only its status changes. A
// claimed tile's hidden parts keep their old colours, which get replaced when UpdateStatus moves
// the tile to another status.
void DailyRewardItem::ApplyTheme(const PopupPalette& p) {
    palette_ = p;
    switch (status) {
        case DailyRewardItemStatus::CLAIMING:
            color = p.primary;
            dayText->color = quantityText->color = icon->color = p.onPrimary;
            for (Label* l : bundleTexts) l->color = p.onPrimary;
            for (Icon* i : bundleIcons) i->color = p.onPrimary;
            break;
        case DailyRewardItemStatus::CLAIMED:
            color = p.title.withAlpha(0.06f);
            dayText->color = p.subtext;
            claimedMark->color = p.highlight;
            break;
        case DailyRewardItemStatus::NOTCLAIM:
            color = p.title.withAlpha(0.1f);
            dayText->color = p.subtext;
            quantityText->color = p.title;
            icon->color = p.diamond;
            for (Label* l : bundleTexts) l->color = p.title;
            for (Icon* i : bundleIcons) i->color = p.diamond;
            break;
    }
}

void DailyRewardItem::onUpdate() {
    if (!isToday) return;
    // Today's tile pulses: a triangle wave of 0..0.15 over 2.4 s of real time.
    const double x = world()->time.unscaledTime * 0.125;
    // At 1.2 s x is 0.15, the peak, for a scale of 1.15; at 1.8 s x is 0.225, which folds back to
    // 0.075.
    const double phase = std::fmod(x, 0.3);
    const float p = static_cast<float>(phase < 0.15 ? phase : 0.3 - phase);
    icon->setLocalScale(1 + p);
    tool->setLocalScale(1 + p);
    // The bundle swells by at most 0.045, which shifts its outer parts, 230 from the centre, by
    // about 10 units.
    if (bundle) bundle->setLocalScale(1 + p * 0.3f);
}

// ---------------------------------------------------------------- StateDailyReward

StateDailyReward::StateDailyReward() : PopupBase("DailyReward", "DAILY REWARD", {960, 1280}) {
    const auto& days = DailyRewardDatas::Authored().dailyRewards;
    for (int i = 0; i < 7; ++i) {
        auto* tile = content->add<DailyRewardItem>(i + 1);
        if (i < 6) {
            // Days 1 to 6 form two rows of three: i = 4 gives column 1, row 1 and the position (0,
            // -430). Day 7 gets a wide tile below them.
            const int col = i % 3, row = i / 3;
            tile->place({0.5f, 1}, {-270.f + 270.f * col, -150.f - 280.f * row}, {240, 250});
        } else {
            tile->place({0.5f, 1}, {0, -710}, {780, 250});
        }
        tile->Init(days[static_cast<size_t>(i)]);
        DailyRewardItems.push_back(tile);
    }
    ClaimButton = AddButton(*content, "OnClaimClick", Style::Primary, "CLAIM", 0, {380, 130});
    ClaimButton->place({0.5f, 0}, {-200, 60}, {380, 130});
    ClaimButton->addListener([this] { OnClaimClick(); });
    MultipleButton =
        AddButton(*content, "OnMultipleClick", Style::Secondary, "x2", icons::Video, {380, 130});
    MultipleButton->place({0.5f, 0}, {200, 60}, {380, 130});
    MultipleButton->addListener([this] { OnMultipleClick(); });
    // Overlaps the buttons' place at the bottom; OnEnter shows either this text or the buttons.
    ReceivedText = AddLabel(*content, "ReceivedText", "Come back tomorrow for more!", 46);
    ReceivedText->place({0.5f, 0}, {0, 110}, {800, 80});
    UpdateTheme();
}

void StateDailyReward::UpdateTheme() {
    PopupBase::UpdateTheme();
    // ReceivedText is the last control the constructor makes, so once it is set the tiles and both
    // buttons exist as well.
    if (!ReceivedText) return;
    const PopupPalette p = PopupPalette::Current();
    for (DailyRewardItem* t : DailyRewardItems) t->ApplyTheme(p);
    ClaimButton->ApplyTheme(p);
    MultipleButton->ApplyTheme(p);
    ReceivedText->color = p.subtext;
}

int StateDailyReward::GetDayOfDailyReward() {
    // The count picks the day's rewards: one that no run of claims can reach is damage.
    const int day = platform::settings().getInt(DAY_KEY, 0);
    if (day >= 0 && day <= kMaxDayCount) return day;
    engine::logLine("Stored DailyRewardDay is out of range; the calendar starts again");
    return 0;
}
// Adds to the checked count, so a damaged value becomes 1 here. The count isn't wrapped at 7; its
// readers apply % 7 themselves.
void StateDailyReward::UpdateDayOfDailyReward() {
    platform::settings().setInt(DAY_KEY, GetDayOfDailyReward() + 1);
}
// With the key gone the count reads as 0, which is day 1. The time of the last claim is kept under
// another key and isn't touched.
void StateDailyReward::OnSkip() {
    platform::settings().remove(DAY_KEY);
}
bool StateDailyReward::IsDue() {
    return TimeFromEventHelper::MeetConditionToExecuteNextEvent(DAILY_REWARD_KEY);
}

// Tiles before the current day are claimed. A count of 9 gives d = 2: tiles 0 and 1 show as
// claimed, tile 2 as claiming while a claim is due, and the rest as not claimed.
void StateDailyReward::UpdateStatus(bool received) {
    const int d = GetDayOfDailyReward() % 7;
    for (int i = 0; i < static_cast<int>(DailyRewardItems.size()); ++i) {
        DailyRewardItemStatus s = DailyRewardItemStatus::NOTCLAIM;
        if (i < d)
            s = DailyRewardItemStatus::CLAIMED;
        else if (i == d && !received)
            s = DailyRewardItemStatus::CLAIMING;
        DailyRewardItems[static_cast<size_t>(i)]->UpdateStatus(s);
    }
}

void StateDailyReward::OnEnter(bool isAnim) {
    if (World* w = world()) w->time.timeScale = 0;
    PopupBase::OnEnter(isAnim);
    const bool due = IsDue();
    UpdateStatus(!due);
    ReceivedText->setActive(!due);
    ClaimButton->setActive(due);
    // Claim disables this button, so it has to be enabled again for the next opening.
    ClaimButton->SetAvailable(true);
    MultipleButton->setActive(due);
    TrackingManager::TrackEvent("ShowDailyReward");
    AudioSystem::playEffect("Sound -004");
}

void StateDailyReward::OnExit(bool isAnim) {
    PopupBase::OnExit(isAnim);
}

void StateDailyReward::onUpdate() {
    if (!canvasEnabled()) return;
    // Asked on each update while the popup is visible, since a video can become available or run
    // out in the meantime.
    MultipleButton->SetAvailable(core::hook<IAds>().IsRewardedVideoAvailable());
}

void StateDailyReward::OnClaimClick() {
    Claim(false);
}

void StateDailyReward::OnMultipleClick() {
    // Without an earned reward nothing changes and the plain claim stays open. The callback uses
    // this popup, so the popup must still exist when the video ends.
    core::hook<IAds>().ShowRewardedVideo(
        [this](bool earned) {
            if (!earned) return;
            TrackingManager::TrackEvent("ua_claimx2_daily_reward");
            Claim(true);
        },
        "DailyRewardMultiple");
}

void StateDailyReward::Claim(bool isMultiple) {
    // A second tap during the closing must not pay twice.
    if (!IsDue()) return;
    TrackingManager::TrackEvent("DailyRewardClaim", {{"multiple", isMultiple ? "2" : "1"}});
    // Read before the transaction raises the count. A count of 13 gives 6, the bundle day.
    const int d = GetDayOfDailyReward() % 7;
    // Indexed by d; the first two days have no event of their own, hence the null check below.
    static const char* kProgress[] = {nullptr,          nullptr,          "ua_claim_drw_3",
                                      "ua_claim_drw_4", "ua_claim_drw_5", "ua_claim_drw_6",
                                      "ua_claim_drw_7"};
    if (d == 4) TrackingManager::TrackLimitedEvent("DailyReward_5");
    if (kProgress[d]) TrackingManager::TrackEvent(kProgress[d]);
    const int m = isMultiple ? MULTIPLE_TIME : 1;
    IGameBar& bar = core::hook<IGameBar>();
    const auto& rewards = DailyRewardDatas::Authored().dailyRewards[static_cast<size_t>(d)].rewards;
    // The reward and the record of the claim in one commit: a kill never pays a day twice.
    platform::settings().transaction([&] {
        if (rewards.size() == 1) {
            const Reward& r = rewards[0];
            if (r.type == RewardType::Spanner)
                bar.IncreaseSpanner(m * r.quality, false);
            else if (r.type == RewardType::Hammer)
                bar.IncreaseHammer(m * r.quality, false);
            else
                bar.IncreaseDiamond(m * r.quality, false, true);
        } else {
            // Pays by position, not by type: a day with several rewards must list diamonds,
            // hammers and spanners in that order, all three present. Doubled, the authored bundle
            // pays 400, 4 and 4.
            bar.IncreaseDiamond(m * rewards[0].quality, false, true);
            bar.IncreaseHammer(m * rewards[1].quality, true);
            bar.IncreaseSpanner(m * rewards[2].quality, true);
        }
        // This stamp is what makes IsDue refuse another claim on the same day; the count below
        // only moves the calendar on.
        TimeFromEventHelper::OnEventExecute(DAILY_REWARD_KEY);
        UpdateDayOfDailyReward();
    });
    StateManager* sm = StateManager::instance();
    if (sm) sm->EnableShield();
    // SetUpdate(true) makes the 1.5 s run on unscaled time. With timeScale at 0 a scaled delay
    // would not elapse and the popup would stay open behind the shield.
    tw::DelayedCall(this, 1.5f, [] {
        if (StateManager* s = StateManager::instance()) s->ExitPopUp();
    }).SetUpdate(true);
    ClaimButton->SetAvailable(false);
    MultipleButton->SetAvailable(false);
}
