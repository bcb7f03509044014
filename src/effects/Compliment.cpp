#include "effects/Compliment.h"

#include <algorithm>
#include <cmath>

#include "analytics/RemoteConfigManager.h"
#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IDailyQuests.h"
#include "core/IGameBar.h"
#include "engine/Concat.h"
#include "engine/Coroutine.h"
#include "engine/Ease.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "gameplay/GameManager.h"
#include "screens/StateManager.h"
#include "skins/BlockUI.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

namespace {
// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which the bytes of the curly apostrophe in one of the lines can be.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// The zones of the bar, left to right, as the needle's share of the bar they end at.
constexpr float kBig[6] = {0.1125f, 0.25357142f, 0.40446427f, 0.5955357f, 0.74642855f, 0.8875f};
// The small bar has a narrower x8 zone, 0.4375 to 0.5625 or an eighth of the bar, against about
// 0.19 on the big one, and wider x5 zones at the ends.
constexpr float kSmall[6] = {0.16071428f, 0.30357143f, 0.4375f, 0.5625f, 0.69642854f, 0.83928573f};
// Seven multipliers for six bounds: the last zone has no bound of its own and runs to the end of
// the bar.
constexpr int kMultiplier[7] = {5, 6, 7, 8, 7, 6, 5};
constexpr float kBarWidth = 800;  // canvas pixels for the bar's 2 x LIMIT
}  // namespace

const std::vector<std::string>& Compliment::complimentContents() {
    static const std::vector<std::string> lines = {"WOW, YOU ARE AWESOME!",
                                                   "YOU'RE A SMART COOKIE!",
                                                   "You did really fine job!",
                                                   "Well done!",
                                                   "Wonderful!",
                                                   "Unbelievable!",
                                                   "Intelligent!",
                                                   "Congratulations!",
                                                   "Amazing!",
                                                   "You\u2019re doing great!",
                                                   "Fantastic!",
                                                   "We are really proud of you!"};
    return lines;
}

// The first bound not below p wins, so a needle exactly on a bound counts for the zone to its
// left. At p = 0.15 the big bar gives x6 (past 0.1125) but the small bar still gives x5 (up to
// 0.1607).
int Compliment::MultiplierAt(float p, bool smallBar) {
    const float* t = smallBar ? kSmall : kBig;
    for (int i = 0; i < 6; ++i)
        if (p <= t[i]) return kMultiplier[i];
    return kMultiplier[6];
}

Compliment::Compliment() : PopupBase("Compliment", "NEW BLOCK!", {960, 1240}) {
    txtCompliment = AddLabel(*content, "Praise", "", 58);
    txtCompliment->place({0.5f, 1}, {0, -40}, {880, 90});
    for (int i = 0; i < 3; ++i) {
        auto* b = content->add<BlockUI>(i == 0 ? "Prev" : i == 1 ? "New" : "Next");
        const float size = i == 1 ? 230.f : 150.f;
        b->place({0.5f, 1}, {(i - 1) * 270.f, -260}, {size, size});
        (i == 0 ? prevBlockUI : i == 1 ? blockUI : nextBlockUI) = b;
    }
    // The multiplier bar: seven zones, the needle above it.
    bar_ = content->add<Image>("Bar");
    bar_->place({0.5f, 1}, {0, -480}, {kBarWidth, 70});
    bar_->cornerRadius = 35;
    for (int z = 0; z < 7; ++z) {
        auto* zone = bar_->add<Image>("Zone" + std::to_string(z));
        zone->raycastTarget = false;
        auto* label = zone->add<Label>("Label", engine::Concat("x", kMultiplier[z]), 34);
        label->stretch();
        // Kept left to right, so an index into zones_ is also an index into kMultiplier. The zones
        // get their widths in OnEnter, since the choice of bar can differ between openings.
        zones_.push_back(zone);
    }
    Indicator = bar_->add<Image>("Indicator");
    Indicator->place({0.5f, 0.5f}, {0, 55}, {22, 80});
    Indicator->cornerRadius = 11;
    Indicator->raycastTarget = false;
    txtMultiple = AddLabel(*content, "Multiple", "", 64);
    txtMultiple->place({0.5f, 1}, {0, -600}, {600, 90});

    btnTriple =
        AddButton(*content, "OnTripleClick", Style::Primary, "MULTIPLY", icons::Video, {600, 140});
    btnTriple->place({0.5f, 0}, {0, 220}, {600, 140});
    btnTriple->addListener([this] { OnTripleClick(); });
    btnClaim = AddButton(*content, "OnOKClick", Style::Secondary, "", 0, {400, 110});
    btnClaim->place({0.5f, 0}, {0, 80}, {400, 110});
    btnClaim->addListener([this] { OnOKClick(); });
    UpdateTheme();
}

void Compliment::UpdateTheme() {
    PopupBase::UpdateTheme();
    // btnClaim is the last widget the constructor makes, so once it is set all the others used
    // below exist too.
    if (!btnClaim) return;
    const PopupPalette p = PopupPalette::Current();
    txtCompliment->color = p.title;
    txtMultiple->color = p.diamond;
    bar_->color = p.title.withAlpha(0.08f);
    for (size_t z = 0; z < zones_.size(); ++z) {
        const int m = kMultiplier[z];
        // Multipliers 5 to 8 map to a blend of 0 to 1: x5 is plain secondary, x7 is two thirds of
        // the way, x8 is full highlight.
        zones_[z]->color = lerp(p.secondary, p.highlight, (m - 5) / 3.f).withAlpha(0.85f);
        static_cast<Label*>(zones_[z]->child("Label"))->color = p.onSecondary;
    }
    Indicator->color = p.title;
    btnTriple->ApplyTheme(p);
    btnClaim->ApplyTheme(p);
}

float Compliment::NeedleX() const {
    // Sweeps one way in a second, easing in and out, back and forth.
    const double t = std::fmod(needleTime_, 2.0);
    // The second half of the two-second cycle is mirrored: at 1.25 s the leg is 0.75, the same
    // place as at 0.75 s but on the way back.
    const float leg = static_cast<float>(t < 1 ? t : 2 - t);
    const float e = engine::evaluate(Ease::InOutSine, leg);
    return -MOVE_LIMIT + 2 * MOVE_LIMIT * e;
}

// Returns the multiplier itself, not a zone number. The sweep of ±498 within ±560 keeps p between
// about 0.055 and 0.945, so the needle turns inside the outer zones and never reaches the ends of
// the bar.
int Compliment::MultipleIndex() const {
    const float p = (NeedleX() + LIMIT) / (2 * LIMIT);
    return MultiplierAt(p, RemoteConfigManager::instance().progressBarOption > 0);
}

void Compliment::placeNeedle() {
    // Scales from the needle's coordinate to canvas pixels from the bar's centre: 498 / 560 * 400
    // is about 356 pixels at the turning point.
    Indicator->anchoredPosition = {NeedleX() / LIMIT * kBarWidth / 2,
                                   Indicator->anchoredPosition.y};
}

void Compliment::OnEnter(bool isAnim) {
    rewardAmount = REWARD;
    closing_ = false;
    const double highest = GameManager::TryInstance() ? GameManager::instance().play.highestNum : 2;
    // Opened with no block on the board yet (or past the last number), it shows the ends.
    const double e = std::log2(highest);
    const int n =
        std::isfinite(e) ? static_cast<int>(std::clamp(e, 1.0, 309.0)) : (e > 0 ? 309 : 1);
    const int i = n - 1;
    blockUI->UpdateBlockUI(std::min(i, 308), 1.f);
    prevBlockUI->setActive(i > 0);
    if (i > 0) prevBlockUI->UpdateBlockUI(i - 1, 1.f);
    nextBlockUI->setActive(i < 308);
    if (i < 308) nextBlockUI->UpdateBlockUI(n, 150.f / 255.f);
    AudioSystem::playEffect("Mystery");
    const auto& lines = complimentContents();
    if (currentComplimentIndex == -1)
        currentComplimentIndex = world()->rng.range(0, static_cast<int>(lines.size()));
    else
        currentComplimentIndex = (currentComplimentIndex + 1) % static_cast<int>(lines.size());
    txtCompliment->text = upper(lines[static_cast<size_t>(currentComplimentIndex)]);
    // The zones of the bar chosen by the remote value.
    const bool small = RemoteConfigManager::instance().progressBarOption > 0;
    float start = 0;
    for (int z = 0; z < 7; ++z) {
        const float end = z < 6 ? (small ? kSmall : kBig)[z] : 1.f;
        zones_[static_cast<size_t>(z)]->anchorMin = {start, 0};
        zones_[static_cast<size_t>(z)]->anchorMax = {end, 1};
        zones_[static_cast<size_t>(z)]->sizeDelta = {-4, 0};
        start = end;
    }
    needleTime_ = 0;
    needlePaused_ = false;
    placeNeedle();
    btnClaim->SetText(popup_look::WithIcon(icons::Diamond, "CLAIM " + std::to_string(REWARD)));
    btnClaim->SetAvailable(true);
    btnClaim->setActive(true);
    PopupBase::OnEnter(isAnim);
    IGameBar& bar = core::hook<IGameBar>();
    bar.HidePauseButton();
    bar.HideDiamondShopPlusPanel();
}

void Compliment::onUpdate() {
    if (!canvasEnabled()) return;
    // Unscaled time keeps the needle moving even when game time is slowed or stopped.
    if (!needlePaused_) needleTime_ += world()->time.unscaledDeltaTime;
    placeNeedle();
    // Asked again each frame, since a video may become available or run out while the popup is
    // open.
    btnTriple->SetAvailable(!closing_ && core::hook<IAds>().IsRewardedVideoAvailable());
    txtMultiple->text =
        popup_look::WithIcon(icons::Diamond, std::to_string(rewardAmount * MultipleIndex()));
}

// Only ever raises the flag, and only when the last ad break is longer ago than the cooldown. It
// is called when the player takes the plain reward or closes, not after a rewarded video.
void Compliment::markInterstitial() {
    StateManager* sm = StateManager::instance();
    if (sm && sm->DurationFromAdBreak() > RemoteConfigManager::instance().interCooldownTime)
        isPrepareToShowInter = true;
}

void Compliment::closeAfterPay() {
    closing_ = true;
    // closing_ is already set, so further clicks during the wait are ignored. The callback looks
    // both managers up when it runs, because either may be gone by then.
    tw::DelayedCall(this, 1.51f, [] {
        if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
        if (GameManager* gm = GameManager::TryInstance()) gm->PrepareOnReturnToGame(false);
    }).SetUpdate(true);
}

void Compliment::OnOKClick() {
    if (closing_) return;
    btnClaim->SetAvailable(false);
    markInterstitial();
    core::hook<IGameBar>().IncreaseDiamond(REWARD, true, true);
    TrackingManager::TrackEvent("ComplimentChoice", {{"claim_type", "Claim_Normal"}});
    closeAfterPay();
}

void Compliment::OnTripleClick() {
    if (closing_) return;
    // The needle has to stop before the video starts: the callback works out the multiplier from
    // the same needleTime_, so the player gets the zone that was under the needle at the click.
    needlePaused_ = true;
    core::hook<IAds>().ShowRewardedVideo(
        [this](bool earned) {
            // closing_ is checked again because the popup may have been claimed or closed while
            // the video was pending. An unearned reward sets the needle moving again, so the
            // player can try once more.
            if (!earned || closing_) {
                needlePaused_ = false;
                return;
            }
            TrackingManager::TrackEvent("ua_rv_triple_gem");
            // A needle stopped at x = -250 has p = 310 / 1120, about 0.277: x7 and 105 diamonds on
            // the big bar, x6 and 90 on the small one.
            core::hook<IGameBar>().IncreaseDiamond(REWARD * MultipleIndex(), false, true);
            const bool small = RemoteConfigManager::instance().progressBarOption > 0;
            TrackingManager::TrackEvent("MultiClaim",
                                        {{"claim_type", small ? "xMax_small" : "xMax_big"}});
            TrackingManager::TrackEvent("ComplimentChoice", {{"claim_type", "Claim_Reward"}});
            closeAfterPay();
        },
        "tripleCoin");
}

void Compliment::OnClaimVideoClicked() {
    if (closing_) return;
    core::hook<IAds>().ShowRewardedVideo(
        [this](bool earned) {
            if (!earned || closing_) return;
            TrackingManager::TrackEvent("ua_rv_claim_video");
            core::hook<IGameBar>().IncreaseDiamond(REWARD, false, true);
            closing_ = true;
            tw::DelayedCall(this, 1.51f, [] {
                if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
            }).SetUpdate(true);
            if (GameManager* gm = GameManager::TryInstance()) gm->PrepareOnReturnToGame(false);
        },
        "claimVideo");
}

// The close button ends up here too. It leaves at once and pays nothing, and does nothing while a
// paid close is waiting.
void Compliment::OnLoseItClicked() {
    if (closing_) return;
    closing_ = true;
    markInterstitial();
    if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
    if (GameManager* gm = GameManager::TryInstance()) gm->PrepareOnReturnToGame(false);
}

void Compliment::OnExit(bool isAnim) {
    core::hook<IDailyQuests>().OnReachNewNumber();
    // Brings back the panel that OnEnter hid.
    core::hook<IGameBar>().ShowDiamondShopPlusPanel();
    PopupBase::OnExit(isAnim);
}
