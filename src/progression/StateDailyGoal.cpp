#include "progression/StateDailyGoal.h"

#include <cmath>

#include "analytics/RemoteConfigManager.h"
#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameBar.h"
#include "engine/Concat.h"
#include "engine/NodeTweens.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/ExtensionMethods.h"
#include "platform/SettingsStore.h"
#include "screens/Pictures.h"
#include "screens/StateManager.h"
#include "skins/BlockUI.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

namespace {
// Null when no manager exists, so callers check before use.
DailyQuestManager* quests() {
    return DailyQuestManager::TryInstance();
}
constexpr float kBarWidth = 440;
}  // namespace

// ---------------------------------------------------------------- DailyQuestUI

DailyQuestUI::DailyQuestUI() : Image("Quest") {
    cornerRadius = 30;
    raycastTarget = false;
    icon = add<Icon>("Icon", icons::Star);
    icon->place({0, 0.5f}, {80, 0}, {90, 90});
    tool = add<Image>("Tool");
    tool->raycastTarget = false;
    tool->place({0, 0.5f}, {80, 0}, {100, 100});
    tool->setActive(false);
    block = add<BlockUI>("Block");
    block->place({0, 0.5f}, {80, 0}, {96, 96});
    description = add<Label>("Description", "", 40);
    description->align = TextAlign::Left;
    // Between the row's top and the bar, with room for two lines where large text wraps.
    description->place({0, 1}, {440, -62}, {560, 96});
    barBack = add<Image>("BarBack");
    barBack->place({0, 0}, {370, 50}, {kBarWidth, 38});
    barBack->cornerRadius = 17;
    bar = barBack->add<Image>("Bar");
    bar->anchorMin = {0, 0};
    bar->anchorMax = {0, 1};
    bar->pivot = {0, 0.5f};
    bar->cornerRadius = 17;
    progressText = barBack->add<Label>("ProgressText", "", 28);
    progressText->stretch();
    rewardText = add<Label>("Reward", "", 40);
    rewardText->place({1, 1}, {-110, -42}, {180, 56});
    claimButton = AddButton(*this, "OnClicked", Style::Primary, "CLAIM", 0, {180, 76});
    claimButton->place({1, 0}, {-110, 52}, {180, 76});
    claimButton->addListener([this] { OnClicked(); });
    claimedMark = add<Icon>("Claimed", icons::Check);
    claimedMark->place({1, 0}, {-110, 52}, {70, 70});
    DiamondAdditive = add<Icon>("DiamondAdditive", icons::Diamond);
    DiamondAdditive->place({1, 0.5f}, {-110, 0}, {130, 130});
    Light = add<Icon>("Light", icons::StarCircle);
    Light->place({1, 0.5f}, {-110, 0}, {220, 220});
    DiamondAdditive->setActive(false);
    Light->setActive(false);
    setBar(0);
}

void DailyQuestUI::ApplyTheme(const PopupPalette& p) {
    color = p.title.withAlpha(0.06f);
    icon->color = p.icon;
    description->color = p.text;
    rewardText->color = p.title;
    barBack->color = p.title.withAlpha(0.12f);
    bar->color = p.primary;
    progressText->color = p.title;
    claimButton->ApplyTheme(p);
    claimedMark->color = p.highlight;
    DiamondAdditive->color = p.diamond;
    // Keeps the present alpha, so a theme change during the fade doesn't light it up again.
    Light->color = p.highlight.withAlpha(Light->color.a);
}

// 0.5 gives a bar 220 wide. At or below 0.001 it is hidden, because a rounded bar with next to no
// width shouldn't be drawn.
void DailyQuestUI::setBar(float v) {
    barValue = std::clamp(v, 0.f, 1.f);
    bar->sizeDelta = {kBarWidth * barValue, 0};
    bar->setActive(barValue > 0.001f);
}

void DailyQuestUI::setText(int shown) {
    progressText->text = std::to_string(shown) + "/" + std::to_string(data ? data->max : 0);
}

void DailyQuestUI::UpdateDisplay(DailyQuestDatas* d) {
    data = d;
    icon->setActive(false);
    tool->setActive(false);
    block->setActive(false);
    if (d->type == QuestType::ReachY) {
        DailyQuestManager* q = quests();
        const int y = q ? q->RefreshReachYTarget() : DailyQuestManager::ReachYTargetExponent();
        description->text =
            y >= 309 ? "Reach Infinity"
                     : "Reach " + ExtensionMethods::ConvertToSmallText(std::pow(2.0, y), 4);
        block->setActive(true);
        block->UpdateBlockUI(std::min(y - 1, 308), 1.f);
    } else {
        description->text = d->des;
        // The tools' quests show the booster buttons' own pictures.
        tool->mesh = d->type == QuestType::UseHammer    ? pictures::Hammer()
                     : d->type == QuestType::UseSpanner ? pictures::Spanner()
                                                        : nullptr;
        tool->setActive(tool->mesh != nullptr);
        icon->glyph = d->icon;
        icon->setActive(tool->mesh == nullptr);
    }
    rewardText->text = popup_look::WithIcon(icons::Diamond, std::to_string(d->reward));
    if (d->isRecieved) {
        setBar(1);
        setText(d->max);
    } else if (progress == -1) {
        progress = 0;
        setText(0);
        setBar(0);
    }
    const bool claimable = d->IsCompleteAll() && !d->isRecieved;
    // The claim waits for the bar: a row never offers it beside a count that is short.
    claimButton->setActive(claimable && progress >= d->max);
    claimedMark->setActive(d->isRecieved);
}

bool DailyQuestUI::UpdateProgress() {
    if (!data) return false;
    DailyQuestManager* q = quests();
    if (data->type == QuestType::ReachY && DailyQuestManager::ReachYTargetExponent() >= 310 &&
        !data->IsCompleteAll()) {
        // The infinite block was made: nothing higher to reach, and nothing to pay.
        data->isRecieved = true;
        data->CompleteAll();
        if (q) q->SaveDailyQuest();
    }
    if (data->isRecieved) {
        setBar(1);
        setText(data->max);
        return false;
    }
    const int p = data->type == QuestType::All && q ? q->AllDailyQuestProgress() : data->progress;
    if (p == progress) return false;
    progress = p;
    const float from = barValue, to = std::min(static_cast<float>(p) / data->max, 1.f);
    const int target = std::min(p, data->max);
    auto& t = world()->tweens.add(&barKey_, 0.5f);
    t.apply = [this, from, to](float e) {
        setBar(from + (to - from) * e);
        setText(static_cast<int>(barValue * data->max));
    };
    t.OnComplete([this, target] {
        setText(target);
        claimButton->setActive(data->IsCompleteAll() && !data->isRecieved);
    });
    t.SetUpdate(true);
    return true;
}

// Decoration only, with no payment. The fades (0.3 s delay plus 0.5 s), the growth and the turn
// all end at 0.8 s, which is how long CheckSequence() waits before opening the panel.
void DailyQuestUI::DoAnimComplete() {
    DiamondAdditive->setActive(true);
    DiamondAdditive->color.a = 1;
    Light->setActive(true);
    Light->color.a = 1;
    Light->setLocalScale(0);
    auto fade = [this](Icon* i) {
        auto& t = world()->tweens.add(i, 0.5f);
        t.apply = [i](float e) { i->color.a = 1 - e; };
        t.SetDelay(0.3f).SetUpdate(true);
    };
    fade(DiamondAdditive);
    fade(Light);
    tw::Scale(Light, 1, 0.8f).SetUpdate(true);
    const float start = Light->localRotation();
    // The address of a member serves as a separate key, since the light itself is already the key
    // of its fade.
    auto& turn = world()->tweens.add(&Light->sizeDelta, 0.8f);
    turn.apply = [this, start](float e) { Light->setLocalRotation(start + 30 * e); };
    turn.OnComplete([this] {
        DiamondAdditive->setActive(false);
        Light->setActive(false);
    });
    turn.SetUpdate(true);
}

void DailyQuestUI::OnClicked() {
    // Rechecked on the press, so a quest already claimed another way isn't paid again.
    if (!data || !data->IsCompleteAll() || data->isRecieved) return;
    // Paid and marked claimed in one commit: a kill never pays a quest twice.
    platform::settings().transaction([&] {
        core::hook<IGameBar>().IncreaseDiamond(data->reward, false, true);
        if (DailyQuestManager* q = quests()) q->ReceiveReward(data->type);
    });
    // The row holds no pointer to its screen, so it finds it by popup name; when it isn't there,
    // only the refresh is skipped.
    StateManager* sm = StateManager::instance();
    if (auto* goal = sm ? dynamic_cast<StateDailyGoal*>(sm->FindPopup("DailyGoal")) : nullptr)
        goal->RefreshUI();
}

// ---------------------------------------------------------------- StateDailyGoal

StateDailyGoal::StateDailyGoal() : PopupBase("DailyGoal", "DAILY QUESTS", {980, 1400}) {
    for (int i = 0; i < 5; ++i) {
        auto* row = content->add<DailyQuestUI>();
        row->setName("Quest" + std::to_string(i));
        row->place({0.5f, 1}, {0, -110.f - 230.f * i}, {880, 210});
        DailyQuestUis.push_back(row);
    }
    // The claim panel over the list.
    Transparent = add<Image>("Transparent", Color(0, 0, 0, 0.55f));
    Transparent->stretch();
    panelCard_ = Transparent->add<Image>("Card");
    // The diamonds of the claim pop up around the middle of the screen, where the reward
    // reads; the buttons sit below them, so the waiting diamonds never cover a button.
    panelCard_->place({0.5f, 0.5f}, {0, -110}, {820, 1120});
    panelCard_->cornerRadius = popup_look::CARD_RADIUS;
    panelCard_->shadow = 16;
    panelCard_->raycastTarget = true;
    panelTitle_ = AddLabel(*panelCard_, "Title", "QUEST COMPLETE!", 64);
    panelTitle_->place({0.5f, 1}, {0, -60}, {760, 90});
    panelReward_ = AddLabel(*panelCard_, "Reward", "", 96);
    panelReward_->place({0.5f, 1}, {0, -410}, {760, 130});
    VideoRewardButton = panelCard_->add<UINode>("VideoRewardButton");
    VideoRewardButton->place({0.5f, 0}, {0, 290}, {560, 140});
    VideoReward = AddButton(*VideoRewardButton, "OnMultipleClicked", Style::Primary, "CLAIM x3",
                            icons::Video, {560, 140});
    VideoReward->stretch();
    VideoReward->layout();
    VideoReward->addListener([this] { OnMultipleClicked(); });
    ClaimButton = panelCard_->add<UINode>("ClaimButton");
    ClaimButton->place({0.5f, 0}, {0, 120}, {400, 110});
    claim_ = AddButton(*ClaimButton, "OnClaimClicked", Style::Secondary, "CLAIM", 0, {400, 110});
    claim_->stretch();
    claim_->layout();
    claim_->addListener([this] { OnClaimClicked(); });
    Transparent->groupAlpha = 0;
    Transparent->setActive(false);
    UpdateTheme();
}

void StateDailyGoal::UpdateTheme() {
    PopupBase::UpdateTheme();
    // claim_ is the last part built, so once it is set everything coloured below exists.
    if (!claim_) return;
    const PopupPalette p = PopupPalette::Current();
    for (DailyQuestUI* r : DailyQuestUis) r->ApplyTheme(p);
    panelCard_->color = p.panel;
    panelTitle_->color = p.title;
    panelReward_->color = p.diamond;
    VideoReward->ApplyTheme(p);
    claim_->ApplyTheme(p);
}

void StateDailyGoal::onUpdate() {
    if (!canvasEnabled()) return;
    // Asked again on every update, since a video can become available or run out while the panel
    // is open.
    VideoReward->SetAvailable(core::hook<IAds>().IsRewardedVideoAvailable());
}

void StateDailyGoal::OnRefreshDailyGoal() {
    for (DailyQuestUI* r : DailyQuestUis) r->OnRefreshDailyGoal();
}

void StateDailyGoal::OnQuestListRenewed() {
    // An open screen shows the new day at once; a claim panel that is up finishes first and
    // redraws when it goes.
    if (isShowing && !panelOpen_) RefreshUI();
}

void StateDailyGoal::OnEnter(bool isAnim) {
    TrackingManager::TrackEvent("dailyQuestShow");
    for (UINode* g : {static_cast<UINode*>(Transparent), VideoRewardButton, ClaimButton}) {
        // A fade left from the last showing would go on changing the alpha, so it is killed before
        // the reset.
        world()->tweens.kill(g);
        g->groupAlpha = 0;
    }
    Transparent->setActive(false);
    panelOpen_ = false;
    RefreshUI();
    PopupBase::OnEnter(isAnim);
    // While a reward waits, these bar buttons are hidden; AfterClaim() brings them back when none
    // is left.
    if (DailyQuestManager* q = quests(); q && q->SomethingToRecieved()) {
        IGameBar& bar = core::hook<IGameBar>();
        bar.HidePauseButton();
        bar.HideDiamondShopPlusPanel();
    }
}

void StateDailyGoal::RefreshUI() {
    DailyQuestManager* q = quests();
    // With fewer quests than rows nothing is touched, because the rows index the list by position.
    if (!q || q->DailyQuests().size() < DailyQuestUis.size()) return;
    for (size_t i = 0; i < DailyQuestUis.size(); ++i)
        DailyQuestUis[i]->UpdateDisplay(q->DailyQuests()[i]);
    // A row can be claimed while a pass is still waiting to open its panel. Stopping that pass
    // keeps the panel from opening for a paid quest, and keeps two passes from running at once.
    StopAllCoroutines();
    StartCoroutine(CheckSequence());
}

Task StateDailyGoal::CheckSequence() {
    // Rows 1 to 4, then the all-quests row last; at most one claim panel per pass.
    for (int step = 0; step < 5; ++step) {
        const int i = step < 4 ? countState + step : 0;
        DailyQuestUI* row = DailyQuestUis[static_cast<size_t>(i)];
        if (row->UpdateProgress()) co_await WaitRealtime{0.7f};
        DailyQuestDatas* d = row->data;
        if (d && d->IsCompleteAll() && !d->isRecieved) {
            // The rows this pass has not reached yet catch up now: behind the panel none may
            // show a stale count beside its claim button.
            for (int later = step + 1; later < 5; ++later)
                DailyQuestUis[static_cast<size_t>(later < 4 ? countState + later : 0)]
                    ->UpdateProgress();
            row->DoAnimComplete();
            co_await WaitRealtime{0.8f};
            ShowQuestCompletePanel(d);
            if (i == 0) TrackingManager::TrackEvent("dailyQuestCompleteAll");
            co_return;
        }
    }
}

// Sets the quest and the flag both claim handlers require. For a reward of 20 it shows +20 and
// offers 60 for a video. The panel fades in at once, the video button after 0.3 s and the plain
// claim after a full second.
void StateDailyGoal::ShowQuestCompletePanel(DailyQuestDatas* d) {
    currentQuestData = d;
    panelOpen_ = true;
    Transparent->setActive(true);
    Transparent->raycastTarget = true;
    panelReward_->text = popup_look::WithIcon(icons::Diamond, engine::Concat("+", d->reward));
    VideoReward->SetText("CLAIM " + std::to_string(3 * d->reward), icons::Video);
    DOGroupFade(*Transparent, 1, 0.3f).SetUpdate(true);
    DOGroupFade(*VideoRewardButton, 1, 0.3f).SetDelay(0.3f).SetUpdate(true);
    DOGroupFade(*ClaimButton, 1, 0.3f).SetDelay(1.f).SetUpdate(true);
    core::hook<IGameBar>().IncreaseDiamondStepOne(d->reward, true);
}

// Matches by quest type, not by pointer, and gives -1 for null or no match. The result is used
// only to name the tracking event.
int StateDailyGoal::rowIndexOf(const DailyQuestDatas* d) const {
    for (size_t i = 0; i < DailyQuestUis.size(); ++i)
        if (DailyQuestUis[i]->data && d && DailyQuestUis[i]->data->type == d->type)
            return static_cast<int>(i);
    return -1;
}

void StateDailyGoal::OnClaimClicked() {
    if (!panelOpen_ || !currentQuestData) return;
    panelOpen_ = false;  // one claim per panel, however fast the taps come
    if (int i = rowIndexOf(currentQuestData); i >= 0)
        TrackingManager::TrackEvent("ua_daily_quest_claim_quest" + std::to_string(i));
    Transparent->raycastTarget = false;
    DOGroupFade(*VideoRewardButton, 0, 0.1f).SetUpdate(true);
    DOGroupFade(*ClaimButton, 0, 0.1f).SetUpdate(true);
    // The money is booked now; the 1.2 s that follow only delay the refresh and the panel's fade.
    claim(currentQuestData->reward, true, false);
    tw::DelayedCall(this, 1.2f, [this] { AfterClaim(); }).SetUpdate(true);
}

void StateDailyGoal::OnMultipleClicked() {
    if (!panelOpen_ || !currentQuestData) return;
    core::hook<IAds>().ShowRewardedVideo(
        [this](bool earned) {
            // Checked again because time passes during the video and the panel may be gone by
            // then. If the video wasn't earned, the panel stays open and the plain claim still
            // works.
            if (!earned || !panelOpen_ || !currentQuestData) return;
            panelOpen_ = false;
            if (int i = rowIndexOf(currentQuestData); i >= 0)
                TrackingManager::TrackEvent("ua_daily_quest_claimx3_quest" + std::to_string(i));
            Transparent->raycastTarget = false;
            claim(3 * currentQuestData->reward, false, true);
            for (UINode* g : {VideoRewardButton, ClaimButton}) {
                // The plain claim's fade-in may still be waiting out its delay. Finishing it first
                // keeps it from bringing the button back after the fade-out.
                world()->tweens.complete(g);
                DOGroupFade(*g, 0, 0.1f).SetUpdate(true);
            }
            tw::DelayedCall(this, 1.2f, [this] { AfterClaim(); }).SetUpdate(true);
        },
        "multiDailyQuestReward");
}

void StateDailyGoal::claim(int amount, bool isLessThanNormal, bool playSound) {
    // Paid and marked claimed in one commit, not when the panel goes: a kill in between would
    // leave the quest claimable again.
    platform::settings().transaction([&] {
        core::hook<IGameBar>().IncreaseDiamond(amount, isLessThanNormal, playSound);
        // A day that rolled over under the panel keeps its fresh quest unclaimed.
        if (DailyQuestManager* q = quests();
            q && currentQuestData->IsCompleteAll() && !currentQuestData->isRecieved)
            q->ReceiveReward(currentQuestData->type);
    });
}

void StateDailyGoal::AfterClaim() {
    DailyQuestManager* q = quests();
    RefreshUI();
    auto& fade = DOGroupFade(*Transparent, 0, 0.3f).SetDelay(0.3f).SetUpdate(true);
    fade.OnComplete([this] {
        if (!panelOpen_) Transparent->setActive(false);
    });
    if (!q || !q->SomethingToRecieved()) {
        // The pause button stays hidden: over a popup the card's own close is the close.
        core::hook<IGameBar>().ShowDiamondShopPlusPanel();
    }
}
