#include "screens/StatePause.h"

#include <cmath>
#include <sstream>

#include "analytics/AnonymousSignIn.h"
#include "analytics/RemoteConfigManager.h"
#include "core/Hook.h"
#include "core/IDailyFeatures.h"
#include "core/IGameEventLog.h"
#include "core/ILeaderboard.h"
#include "core/ISupportDesk.h"
#include "data/GameData.h"
#include "engine/Log.h"
#include "engine/NodeTweens.h"
#include "engine/Tweens.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "framework/ExtensionMethods.h"
#include "gameplay/GameManager.h"
#include "platform/Haptics.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

namespace {
// Opens a popup on top of Pause, which stays in the list beneath it. Without a manager the tap has
// no effect.
void open(const char* name) {
    if (StateManager* sm = StateManager::instance()) sm->LoadPopup(name);
}

// The account a prepared restart is meant for.
std::string analyticsUserId() {
    return AFramework::Analytics::AnonymousSignIn::userID();
}
}  // namespace

StatePause::StatePause() : PopupBase("Pause", "PAUSED", {940, 1360 + kRowsShift}) {
    // Settings: sound, vibration and the two aids to reading the game.
    struct Row {
        const char* label;
        const char* name;
        void (StatePause::*op)();
    };
    const Row rows[kRows] = {
        {"SoundLabel", "OnSoundButtonClicked", &StatePause::OnSoundButtonClicked},
        {"VibrateLabel", "OnVibrateButtonClicked", &StatePause::OnVibrateButtonClicked},
        {"PatternsLabel", "OnPatternsClicked", &StatePause::OnPatternsClicked},
        {"LargeTextLabel", "OnLargeTextClicked", &StatePause::OnLargeTextClicked},
    };
    for (int i = 0; i < kRows; ++i) {
        const float y = -50.f - kRowStep * static_cast<float>(i);
        auto* label = AddLabel(*content, rows[i].label, "", 46);
        label->align = TextAlign::Left;
        label->place({0.5f, 1}, {-130, y}, {520, 90});
        auto* t = content->add<Toggle>(rows[i].name);
        t->place({0.5f, 1}, {270, y}, {150, 80});
        auto op = rows[i].op;
        t->onValueChanged = [this, op](bool) { (this->*op)(); };
        labels_[i] = label;
        toggles_[i] = t;
    }
    soundToggle = toggles_[0];
    vibrateToggle = toggles_[1];
    patternsToggle = toggles_[2];
    largeTextToggle = toggles_[3];

    // Resuming is what a player wants most here; home and restart are the other ways out.
    auto* resume =
        AddButton(*content, "OnResumeClicked", Style::Primary, "RESUME", icons::Play, {720, 140});
    resume->place({0.5f, 1}, {0, -350 - kRowsShift}, {720, 140});
    resume->addListener([this] { OnResumeClicked(); });
    auto* home =
        AddButton(*content, "OnHomeClicked", Style::Secondary, "HOME", icons::Home, {390, 116});
    home->place({0.5f, 1}, {-205, -510 - kRowsShift}, {390, 116});
    home->addListener([this] { OnHomeClicked(); });
    auto* replay = AddButton(*content, "OnReplayClicked", Style::Secondary, "RESTART",
                             icons::Replay, {390, 116});
    replay->place({0.5f, 1}, {205, -510 - kRowsShift}, {390, 116});
    replay->addListener([this] { OnReplayClicked(0); });
    buttons_ = {resume, home, replay};

    struct Spec {
        const char* name;
        uint32_t glyph;
        const char* caption;
        void (StatePause::*op)();
    };
    const Spec specs[] = {
        {"OnChooseModeClicked", icons::SwapHorizontal, "Mode", &StatePause::OnChooseModeClicked},
        {"OnChooseSkinClicked", icons::Palette, "Skins", &StatePause::OnChooseSkinClicked},
        {"OnRecordClicked", icons::ListNumbers, "Records", &StatePause::OnRecordClicked},
        {"OnDailyRewardClicked", icons::Gift, "Reward", &StatePause::OnDailyRewardClicked},
        {"OnDailyQuestClicked", icons::CalendarCheck, "Quests", &StatePause::OnDailyQuestClicked},
        {"OnLeaderBoardButtonClicked", icons::Trophy, "Ranks",
         &StatePause::OnLeaderBoardButtonClicked},
        {"OnMailClicked", icons::Email, "Mail us", &StatePause::OnMailClicked},
    };
    for (size_t i = 0; i < std::size(specs); ++i) {
        const size_t row = i / 4, col = i % 4;
        const size_t inRow = row == 0 ? 4 : std::size(specs) - 4;
        const float x = (static_cast<float>(col) - (static_cast<float>(inRow) - 1) / 2) * 210.f;
        const float y = -700.f - kRowsShift - 240.f * static_cast<float>(row);
        auto* b = AddButton(*content, specs[i].name, Style::Round, "", specs[i].glyph, {140, 140});
        b->place({0.5f, 1}, {x, y}, {140, 140});
        auto op = specs[i].op;
        b->addListener([this, op] { (this->*op)(); });
        auto* caption =
            AddLabel(*content, std::string(specs[i].name) + "Caption", specs[i].caption, 34);
        caption->place({0.5f, 1}, {x, y - 105}, {200, 50});
        buttons_.push_back(b);
        captions_.push_back(caption);
    }
    imgDailyRewardNotiDot = buttons_[6]->add<Badge>("DailyRewardNoti");
    imgDailyRewardNotiDot->place({1, 1}, {-12, -12}, {44, 44});
    imgDailyQuestNotiDot = buttons_[7]->add<Badge>("DailyQuestNoti");
    imgDailyQuestNotiDot->place({1, 1}, {-12, -12}, {44, 44});

    // The restart confirmation lies over the whole screen and slides its panel in.
    RestartConfirm = add<Image>("RestartConfirm", Color(0, 0, 0, 0.45f));
    RestartConfirm->stretch();
    auto* slider = RestartConfirm->add<UINode>("Panel");
    slider->stretch();
    RectRestartConfirm = slider->add<Image>("Card");
    RectRestartConfirm->place({0.5f, 0.5f}, {0, 0}, {820, 560});
    RectRestartConfirm->cornerRadius = popup_look::CARD_RADIUS;
    RectRestartConfirm->shadow = 16;
    RectRestartConfirm->raycastTarget = true;
    confirmText_ =
        AddLabel(*RectRestartConfirm, "Text", "Start a new game?\nThis one is lost.", 56);
    confirmText_->place({0.5f, 1}, {0, -150}, {740, 180});
    auto* yes = AddButton(*RectRestartConfirm, "OnRestartConfirmYesClick", Style::Primary,
                          "RESTART", 0, {330, 130});
    yes->place({0.5f, 0}, {185, 90}, {330, 130});
    yes->addListener([this] { OnRestartConfirmYesClick(); });
    auto* no = AddButton(*RectRestartConfirm, "OnRestartConfirmNoClick", Style::Secondary, "KEEP",
                         0, {330, 130});
    no->place({0.5f, 0}, {-185, 90}, {330, 130});
    no->addListener([this] { OnRestartConfirmNoClick(); });
    buttons_.push_back(yes);
    buttons_.push_back(no);
    RestartConfirm->groupAlpha = 0;
    RestartConfirm->setActive(false);
    UpdateTheme();
}

void StatePause::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (!RectRestartConfirm) return;
    const PopupPalette p = PopupPalette::Current();
    for (PopupButton* b : buttons_) b->ApplyTheme(p);
    for (Label* c : captions_) c->color = p.text;
    for (Label* l : labels_) l->color = p.text;
    for (Toggle* t : toggles_) {
        t->onColor = p.primary;
        t->offColor = p.subtext.withAlpha(0.5f);
    }
    for (Badge* b : {imgDailyRewardNotiDot, imgDailyQuestNotiDot}) b->dot->color = p.badge;
    RectRestartConfirm->color = p.panel;
    confirmText_->color = p.title;
}

void StatePause::refreshIcons() {
    const bool mute = GameData::GetIsMute();
    const bool vibrate = GameData::GetIsVibrate();
    labels_[0]->text = popup_look::WithIcon(mute ? icons::VolumeOff : icons::VolumeHigh, "Sound");
    labels_[1]->text = popup_look::WithIcon(icons::Vibrate, "Vibration");
    labels_[2]->text = popup_look::WithIcon(icons::Texture, "Patterns");
    labels_[3]->text = popup_look::WithIcon(icons::FormatSize, "Large text");
    soundToggle->SetIsOn(!mute, false);
    vibrateToggle->SetIsOn(vibrate, false);
    patternsToggle->SetIsOn(GameData::GetPatterns(), false);
    largeTextToggle->SetIsOn(GameData::GetLargeText(), false);
}

void StatePause::OnEnter(bool isAnim) {
    chooseNewGame = false;
    confirmShowing_ = false;
    RestartConfirm->groupAlpha = 0;
    RestartConfirm->setActive(false);
    refreshIcons();
    PopupBase::OnEnter(isAnim);
    UpdateNotices();
}

void StatePause::UpdateNotices() {
    IDailyFeatures& daily = core::hook<IDailyFeatures>();
    imgDailyRewardNotiDot->SetDot(daily.IsDailyRewardDue() &&
                                  GameData::IsFinishTutorialFromStore());
    imgDailyQuestNotiDot->SetDot(daily.HasQuestRewardWaiting());
}

void StatePause::OnExit(bool isAnim) {
    engine::logLine("Pause: exit");
    PopupBase::OnExit(isAnim);
}

void StatePause::OnCompleteExit() {
    engine::logLine("Pause: exit complete");
    PopupBase::OnCompleteExit();
}

void StatePause::OnCloseClicked() {
    // The close button takes down the confirmation first, then the screen.
    if (IsRestartConfirmShowing()) {
        HideRestartConfirm();
        return;
    }
    PopupBase::OnCloseClicked();
}

void StatePause::OnResumeClicked() {
    // The same way back to the board as the game bar's close.
    OnCloseClicked();
}

void StatePause::OnSoundButtonClicked() {
    GameData::SetIsMute(!GameData::GetIsMute());
    AudioSystem::playEffect("Button2");  // heard only when sound is now on
    refreshIcons();
}

void StatePause::OnVibrateButtonClicked() {
    GameData::SetIsViBrate(!GameData::GetIsVibrate());
    refreshIcons();
    // Checked after the flip, so the tap is felt when vibration has just been turned on, not when
    // it has been turned off.
    if (GameData::GetIsVibrate()) platform::Haptics::lightImpact();
}

void StatePause::OnPatternsClicked() {
    // The skins store the option and re-theme the board, the waiting block and every popup.
    SkinManager::instance().SetPatterns(!SkinManager::instance().PatternsOn());
    AudioSystem::playEffect("Button2");
    refreshIcons();
}

void StatePause::OnLargeTextClicked() {
    GameData::SetLargeText(!GameData::GetLargeText());
    AudioSystem::playEffect("Button2");
    if (StateManager* sm = StateManager::instance()) sm->UpdateTheme();
    refreshIcons();
}

// Reports the flag, not whether the node is active. The flag drops as soon as hiding begins, so a
// close tap during the slide-out goes to the popup itself.
bool StatePause::IsRestartConfirmShowing() const {
    return confirmShowing_;
}

// Input stays shielded while the panel slides in, and the callback lifts the shield when the slide
// ends. The manager is looked up again there because it may no longer exist by then.
void StatePause::showRestartConfirm() {
    StateManager* sm = StateManager::instance();
    if (sm) sm->EnableShield();
    confirmShowing_ = true;
    world()->tweens.kill(RestartConfirm);
    RestartConfirm->setActive(true);
    RestartConfirm->groupAlpha = 1;
    ExtensionMethods::Show(*static_cast<UINode*>(RectRestartConfirm->parent()), eDirection::Top,
                           {0, 0}, {1, 1}, [] {
                               if (StateManager* s = StateManager::instance()) s->DisableShield();
                           });
}

// The overlay stays active until the slide-out ends; turning it off at once would cut the
// animation short.
void StatePause::HideRestartConfirm() {
    confirmShowing_ = false;
    ExtensionMethods::Hide(*static_cast<UINode*>(RectRestartConfirm->parent()), eDirection::Top,
                           {0, 0}, {1, 1}, [this] {
                               RestartConfirm->groupAlpha = 0;
                               RestartConfirm->setActive(false);
                           });
}

void StatePause::OnReplayClicked(int number) {
    // Kept in a member because the confirmation may come between this tap and restart, which reads
    // it.
    highestNum = number;
    GameManager* gm = GameManager::TryInstance();
    // A highest number of 512 asks first, 256 restarts straight away. Without a game manager there
    // is nothing to lose, and restart merely closes the popup.
    if (gm && gm->play.highestNum >= CONFIRM_FROM)
        showRestartConfirm();
    else
        restart();
}

void StatePause::OnRestartConfirmYesClick() {
    // Swallows further taps during the 0.2 seconds before restart takes the popup down, so a
    // second tap cannot start another restart.
    if (StateManager* sm = StateManager::instance()) sm->EnableShield();
    restart();
}

void StatePause::OnRestartConfirmNoClick() {
    HideRestartConfirm();
}

void StatePause::restart() {
    chooseNewGame = true;
    // The offer belongs to the game being thrown away.
    if (StateManager* sm = StateManager::instance()) {
        sm->stateGame->HidePiggyBankFreeVideo(false);
        sm->stateGame->CompletePiggyBankAnimations();
    }
    isPrepareToShowInter = true;
    GameManager* gm = GameManager::TryInstance();
    if (gm) {
        core::hook<IGameEventLog>().LogGameDuration(gm->gameDuration);
        gm->ClearGameData();
        gm->ChangeLeaderBoardOnEnd();
        // A prepared start for one account (support and testing): "USER EXPONENT SCORE".
        std::istringstream fields(RemoteConfigManager::instance().customData);
        std::string user;
        int exponent = 0;
        double score = 0;
        const std::string me = analyticsUserId();
        if (fields >> user >> exponent >> score && !me.empty() && user == me && exponent > 0 &&
            exponent <= 308 && score >= 0) {
            gm->RestartWithCustomData = true;
            gm->Restart(std::pow(2.0, exponent), score);
        } else {
            gm->Restart(highestNum, 0);
        }
    }
    tw::DelayedCall(this, 0.2f, [] {
        if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
    }).SetUpdate(true);
}

void StatePause::OnHomeClicked() {
    chooseNewGame = false;
    if (StateManager* sm = StateManager::instance()) {
        sm->ExitPopUp();
        sm->LoadPopup("Home");
        sm->stateGame->HidePiggyBankFreeVideo(false);
    }
}

void StatePause::OnChooseModeClicked() {
    open("ChooseMode");
}
void StatePause::OnChooseSkinClicked() {
    open("ChooseSkin");
}
void StatePause::OnRecordClicked() {
    open("Record");
}
void StatePause::OnDailyRewardClicked() {
    open("DailyReward");
}
void StatePause::OnDailyQuestClicked() {
    open("DailyGoal");
}
// Goes through a hook instead of the popup list, so the manager's popups stay as they are; the
// mail entry works the same way.
void StatePause::OnLeaderBoardButtonClicked() {
    core::hook<ILeaderboard>().ShowLeaderboard();
}
void StatePause::OnMailClicked() {
    core::hook<ISupportDesk>().OpenMailDraft();
}
