#include "screens/StateHome.h"

#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IButtonLights.h"
#include "core/IDailyFeatures.h"
#include "core/IGameBar.h"
#include "core/ILeaderboard.h"
#include "core/ISupportDesk.h"
#include "data/GameData.h"
#include "data/NumberText.h"
#include "data/TimeFromEventHelper.h"
#include "engine/ui/IconFont.h"
#include "framework/ExtensionMethods.h"
#include "gameplay/GameManager.h"
#include "screens/ButtonPiggyBank.h"
#include "screens/ModeSwitch.h"
#include "screens/StateManager.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

namespace {
// Null while no manager is registered for the current world, so callers test the result before
// using it.
StateManager* manager() {
    return StateManager::instance();
}
// LoadPopup's answer is dropped: it refuses a name that is already showing, so a repeated tap on
// the same entry leaves the popup list as it is.
void open(const char* name) {
    if (StateManager* sm = manager()) sm->LoadPopup(name);
}
std::string priceText(int price) {
    return popup_look::WithIcon(icons::Diamond, std::to_string(price));
}
}  // namespace

StateHome::StateHome() : PopupBase("Home", "", {980, 1440}, false) {
    logo_ = AddLabel(*card, "Logo", "ZORBLY", 150);
    logo_->place({0.5f, 1}, {0, -150}, {900, 170});
    best_ = AddLabel(*card, "Best", "", 48);
    best_->place({0.5f, 1}, {0, -265}, {900, 70});
    // The maker's other games, in the card's free corner beside the logo.
    moreGames_ =
        AddButton(*card, "OnMoreGamesClicked", Style::Round, "", icons::Gamepad, {112, 112});
    moreGames_->place({1, 1}, {-92, -96}, {112, 112});
    moreGames_->addListener([this] { OnMoreGamesClicked(); });
    moreGamesCaption_ = AddLabel(*card, "OnMoreGamesClickedCaption", "Games", 32);
    moreGamesCaption_->place({1, 1}, {-92, -182}, {160, 44});

    play_ = AddButton(*card, "OnPlayClicked", Style::Primary, "PLAY", icons::Play, {640, 170});
    play_->place({0.5f, 1}, {0, -420}, {640, 170});
    play_->addListener([this] { OnPlayClicked(); });

    ButtonChooseModeUnlock = AddButton(*card, "OnChallengeUnlockClicked", Style::Secondary,
                                       "TIME MODE", icons::Timer, {640, 130});
    ButtonChooseModeUnlock->place({0.5f, 1}, {0, -590}, {640, 130});
    ButtonChooseModeUnlock->addListener([this] { OnChallengeUnlockClicked(); });
    ButtonChooseModeLock = AddButton(*card, "OnChallengeLockClicked", Style::Secondary, "TIME MODE",
                                     icons::Lock, {640, 130});
    ButtonChooseModeLock->place({0.5f, 1}, {0, -590}, {640, 130});
    ButtonChooseModeLock->addListener([this] { OnChallengeLockClicked(); });
    ButtonChooseModeLock->label->anchoredPosition = {-70, 0};
    textChallengePrice = AddLabel(*ButtonChooseModeLock, "Price", "", 40);
    textChallengePrice->place({1, 0.5f}, {-110, 0}, {200, 60});
    // Each mode's best beside its own button: the line under the logo belongs to PLAY.
    timeBest_ = AddLabel(*card, "TimeBest", "", 36);
    timeBest_->place({0.5f, 1}, {0, -690}, {640, 50});
    // Over both looks of the Time button; the lights take no touch.
    LightEffectsChallenge = card->add<UINode>("LightEffectsChallenge");
    LightEffectsChallenge->place({0.5f, 1}, {0, -590}, {640, 130});
    LightEffectsChallenge->blocksRaycasts = false;
    core::hook<IButtonLights>().AddLights(*LightEffectsChallenge, CHALLENGE_LIGHTS);
    LightEffectsChallenge->setActive(false);

    // The side features: two rows of round buttons with captions.
    struct Spec {
        const char* name;
        uint32_t glyph;
        const char* caption;
        void (StateHome::*op)();
    };
    const Spec specs[] = {
        {"OnThemeClicked", icons::Palette, "Skins", &StateHome::OnThemeClicked},
        {"OnShopClicked", icons::Cart, "Shop", &StateHome::OnShopClicked},
        {"OnQuestClicked", icons::CalendarCheck, "Quests", &StateHome::OnQuestClicked},
        {"RecordClicked", icons::ListNumbers, "Records", &StateHome::RecordClicked},
        {"OnSpinwheelClicked", icons::StarCircle, "Wheel", &StateHome::OnSpinwheelClicked},
        {"OnPiggyBankClicked", icons::Coin, "Piggy", &StateHome::OnPiggyBankClicked},
        {"OnLeaderboardClicked", icons::Trophy, "Ranks", &StateHome::OnLeaderboardClicked},
        {"OnMailUsClicked", icons::Help, "Help", &StateHome::OnMailUsClicked},
    };
    for (size_t i = 0; i < std::size(specs); ++i) {
        const float x = -330.f + 220.f * static_cast<float>(i % 4);
        const float y = -800.f - 230.f * static_cast<float>(i / 4);
        auto* b = AddButton(*card, specs[i].name, Style::Round, "", specs[i].glyph, {150, 150});
        b->place({0.5f, 1}, {x, y}, {150, 150});
        auto op = specs[i].op;
        b->addListener([this, op] { (this->*op)(); });
        auto* caption =
            AddLabel(*card, std::string(specs[i].name) + "Caption", specs[i].caption, 36);
        caption->place({0.5f, 1}, {x, y - 112}, {210, 50});
        entries_.push_back({b, caption});
    }
    DailyQuestNoti = entries_[2].button->add<Badge>("DailyQuestNoti");
    DailyQuestNoti->place({1, 1}, {-14, -14}, {48, 48});
    DailyQuestNoti->SetDot(false);
    SpinNoti = entries_[4].button->add<Badge>("SpinNoti");
    SpinNoti->place({1, 1}, {-14, -14}, {48, 48});
    SpinNoti->SetDot(false);
    entries_[5].button->SetText("");
    PiggyBank = ButtonPiggyBank::Attach(*entries_[5].button, entries_[5].caption);

    RewardedVideo = AddButton(*card, "OnFreeDiamondClicked", Style::Primary, "+100 FREE",
                              icons::Video, {520, 120});
    RewardedVideo->place({0.5f, 0}, {0, 100}, {520, 120});
    RewardedVideo->addListener([this] { OnFreeDiamondClicked(); });
    UpdateTheme();
}

void StateHome::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (!RewardedVideo) return;
    const PopupPalette p = PopupPalette::Current();
    logo_->color = p.title;
    best_->color = p.subtext;
    timeBest_->color = p.subtext;
    textChallengePrice->color = p.onSecondary;
    for (PopupButton* b :
         {play_, ButtonChooseModeLock, ButtonChooseModeUnlock, RewardedVideo, moreGames_})
        b->ApplyTheme(p);
    moreGamesCaption_->color = p.text;
    for (Entry& e : entries_) {
        e.button->ApplyTheme(p);
        e.caption->color = p.text;
    }
    for (Badge* b : {DailyQuestNoti, SpinNoti}) b->dot->color = p.badge;
    for (auto& light : LightEffectsChallenge->children())
        if (auto* image = dynamic_cast<Image*>(light.get())) image->color = p.highlight;
    PiggyBank->ApplyTheme(p);
}

void StateHome::showModeButtons() {
    const bool unlocked = mode_switch::IsTimeUnlocked();
    ButtonChooseModeUnlock->setActive(unlocked);
    ButtonChooseModeLock->setActive(!unlocked);
    const double timeBest = GameData::GetHighScoreTime();
    timeBest_->text = popup_look::WithIcon(
        icons::Crown, "TIME BEST " + ExtensionMethods::ConvertToSmallText(timeBest, 4));
    timeBest_->setActive(unlocked && timeBest > 0);
}

void StateHome::OnEnter(bool isAnim) {
    (void)isAnim;
    textChallengePrice->text = priceText(mode_switch::UnlockPrice());
    best_->text = popup_look::WithIcon(
        icons::Crown,
        "BEST " + ExtensionMethods::ConvertToSmallText(GameData::GetHighScoreClassic(), 4));
    UpdateDailyQuestNoti();
    if (StateManager* sm = manager()) sm->UpdateButtonPiggyBanks();
    core::hook<IGameBar>().HidePauseButton();
    PopupBase::OnEnter(count > 0);
    showModeButtons();
    if (GameData::IsFinishTutorialFromStore()) autoShowDailyPopup();
    ++count;
}

// The order is the priority: a due daily reward wins over the piggy bank, and the piggy bank over
// the wheel. Each success returns, so one entry opens no more than one of them. A fill of 1500 is
// enough for the piggy bank; 1499 falls through to the wheel.
void StateHome::autoShowDailyPopup() {
    IDailyFeatures& daily = core::hook<IDailyFeatures>();
    if (daily.IsDailyRewardDue()) {
        open("DailyReward");
        return;
    }
    if (TimeFromEventHelper::MeetConditionToExecuteNextEvent(AUTO_SHOW_PIGGY_BANK) &&
        daily.PiggyBankProgress() >= PIGGY_AUTO_SHOW_PROGRESS) {
        open("PiggyBank");
        return;
    }
    if (TimeFromEventHelper::MeetConditionToExecuteNextEvent(AUTO_SHOW_SPIN_WHEEL))
        open("Spinwheel");
}

void StateHome::OnExit(bool isAnim) {
    PopupBase::OnExit(isAnim);
    core::hook<IGameBar>().ShowPauseButton();
}

void StateHome::onUpdate() {
    // Nothing is polled while the screen is hidden. While it shows, a video or a spin can become
    // available at any moment, which is why entry alone is not enough.
    if (!canvasEnabled()) return;
    RewardedVideo->SetAvailable(core::hook<IAds>().IsRewardedVideoAvailable());
    UpdateSpinwheelNoti();
}

void StateHome::UpdateDailyQuestNoti() {
    DailyQuestNoti->SetDot(core::hook<IDailyFeatures>().HasQuestRewardWaiting());
}

void StateHome::UpdateSpinwheelNoti() {
    SpinNoti->SetDot(core::hook<IDailyFeatures>().CanSpinWheel());
}

void StateHome::UnlockChallengeMode() {
    mode_switch::BuyTimeUnlock();
    showModeButtons();
    LightEffectsChallenge->setActive(true);
}

// Closes Home first, which resumes play if it was the last popup. A game already in a mode other
// than Time simply continues; only Time is switched to Classic.
void StateHome::OnPlayClicked() {
    if (StateManager* sm = manager()) sm->ExitPopUp();
    if (GameManager* gm = GameManager::TryInstance(); gm && gm->gameMode == Gamemode::Time)
        mode_switch::SwitchTo(Gamemode::Classic);
}

void StateHome::OnChallengeUnlockClicked() {
    if (StateManager* sm = manager()) sm->ExitPopUp();
    if (GameManager* gm = GameManager::TryInstance(); gm && gm->gameMode != Gamemode::Time)
        mode_switch::SwitchTo(Gamemode::Time);
    LightEffectsChallenge->setActive(false);
}

void StateHome::OnChallengeLockClicked() {
    open("ChallengeLocked");
}
void StateHome::OnMoreGamesClicked() {
    open("MoreGames");
}
void StateHome::OnThemeClicked() {
    open("ChooseSkin");
}
void StateHome::OnShopClicked() {
    open("ShopDiamond");
}
void StateHome::OnQuestClicked() {
    open("DailyGoal");
}
void StateHome::RecordClicked() {
    open("Record");
}
void StateHome::OnSpinwheelClicked() {
    open("Spinwheel");
}
void StateHome::OnPiggyBankClicked() {
    open("PiggyBank");
}
void StateHome::OnLeaderboardClicked() {
    core::hook<ILeaderboard>().ShowLeaderboard();
}
void StateHome::OnMailUsClicked() {
    core::hook<ISupportDesk>().ShowFaqs();
}

void StateHome::OnFreeDiamondClicked() {
    // The callback captures nothing from this screen, so it does not depend on Home still existing
    // when the video ends. An unearned view neither pays nor sends the event.
    core::hook<IAds>().ShowRewardedVideo(
        [](bool earned) {
            if (!earned) return;
            TrackingManager::TrackEvent("ua_click_rv_diamond");
            core::hook<IGameBar>().IncreaseDiamond(100, false, true);
        },
        "freeDiamondHome");
}
