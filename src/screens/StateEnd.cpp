#include "screens/StateEnd.h"

#include <SDL.h>

#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameBar.h"
#include "core/IGameEventLog.h"
#include "core/ILeaderboard.h"
#include "core/IShare.h"
#include "data/GameData.h"
#include "engine/Coroutine.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "framework/ExtensionMethods.h"
#include "framework/GameConfig.h"
#include "gameplay/GameManager.h"
#include "platform/DeviceId.h"
#include "screens/ButtonPiggyBank.h"
#include "screens/OutsideLinks.h"
#include "screens/SmallSkinUIElement.h"
#include "screens/StateManager.h"
#include "screens/StateRateUs.h"
#include "skins/SkinManager.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

StateEnd::StateEnd() : PopupBase("End", "GAME OVER", {940, 1400}, false) {
    txtGameOver = title;
    txtScoreTitle = AddLabel(*content, "ScoreTitle", "SCORE", 44);
    txtScoreTitle->place({0.5f, 1}, {0, -40}, {800, 60});
    txtScore = AddLabel(*content, "Score", "0", 130);
    txtScore->place({0.5f, 1}, {0, -150}, {800, 150});
    txtBest = AddLabel(*content, "Best", "", 52);
    txtBest->place({0.5f, 1}, {0, -275}, {800, 70});

    auto* play = AddButton(*content, "OnReplayClicked", Style::Primary, "PLAY AGAIN", icons::Replay,
                           {620, 150});
    play->place({0.5f, 1}, {0, -430}, {620, 150});
    play->addListener([this] {
        AudioSystem::playEffect("ButtonGameOver");
        OnReplayClicked();
    });
    buttons_.push_back(play);

    struct Spec {
        const char* name;
        uint32_t glyph;
        const char* caption;
        std::function<void()> op;
    };
    const Spec specs[] = {
        {"OnRatingClicked", icons::Star, "Rate", [this] { OnRatingClicked(); }},
        {"OnLeaderBoardClicked", icons::Trophy, "Ranks", [this] { OnLeaderBoardClicked(); }},
        {"OnMailClick", icons::Email, "Mail us", [this] { OnMailClick(); }},
        {"OnPiggyBankClicked", icons::Coin, "Piggy", [this] { OnPiggyBankClicked(); }},
    };
    for (size_t i = 0; i < std::size(specs); ++i) {
        const float x = -315.f + 210.f * static_cast<float>(i);
        auto* b = AddButton(*content, specs[i].name, Style::Round, "", specs[i].glyph, {140, 140});
        b->place({0.5f, 1}, {x, -620}, {140, 140});
        b->addListener(specs[i].op);
        auto* caption =
            AddLabel(*content, std::string(specs[i].name) + "Caption", specs[i].caption, 34);
        caption->place({0.5f, 1}, {x, -725}, {200, 50});
        buttons_.push_back(b);
        captions_.push_back(caption);
        if (i == 3) ButtonPiggyBank = b;
    }
    ButtonPiggyBank->SetText("");
    piggyLook_ = ::ButtonPiggyBank::Attach(*ButtonPiggyBank, captions_.back());
    smallSkin = content->add<SmallSkinUIElement>();
    smallSkin->place({0.5f, 0}, {0, 220}, smallSkin->sizeDelta);
    smallSkin->setActive(false);
    // Two share buttons, each on its own rectangle that slides to reveal a share reward.
    for (int n = 0; n < 2; ++n) {
        auto* rect = content->add<UINode>(n ? "ShareRect2" : "ShareRect1");
        rect->place({0.5f, 0}, {n ? 190.f : -190.f, 220}, {340, 110});
        auto* b = AddButton(*rect, n ? "OnShare2Clicked" : "OnShare1Clicked", Style::Secondary,
                            "SHARE", icons::Share, {340, 110});
        b->stretch();
        b->layout();
        b->addListener([this, n] { OnShareClicked(n); });
        shareRects[n] = rect;
        buttons_.push_back(b);
    }
    RewardVideo = AddButton(*content, "OnFreeDiamondClicked", Style::Primary, "+100 FREE",
                            icons::Video, {520, 120});
    RewardVideo->place({0.5f, 0}, {0, 80}, {520, 120});
    RewardVideo->addListener([this] { OnFreeDiamondClicked(); });
    buttons_.push_back(RewardVideo);
    UpdateTheme();
}

void StateEnd::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (!RewardVideo) return;
    const PopupPalette p = PopupPalette::Current();
    const SkinProperty& s = SkinManager::instance().CurrentSkinProperty();
    for (PopupButton* b : buttons_) b->ApplyTheme(p);
    for (Label* c : captions_) c->color = p.text;
    txtScoreTitle->color = p.subtext;
    txtScore->color = p.title;
    txtBest->color = p.highlight;
    smallSkin->UpdateTheme();
    piggyLook_->ApplyTheme(p);
    (void)s;
}

void StateEnd::OnEnter(bool isAnim) {
    if (World* w = world()) w->time.timeScale = 1;
    chooseNewGame = false;
    for (UINode* r : shareRects) r->anchoredPosition = {r->anchoredPosition.x, 220};
    GameManager* gm = GameManager::TryInstance();
    if (gm) core::hook<IGameEventLog>().LogGameDuration(gm->gameDuration);
    PopupBase::OnEnter(isAnim);
    if (gm) gm->ChangeLeaderBoardOnEnd();
    score_ = gm ? gm->play.score : 0;
    best_ = GameData::GetHighScore();
    // A character, not "0": GCC 12 at -O3 warns (-Wrestrict) on a one-letter literal here.
    txtScore->text = '0';
    txtBest->text = popup_look::WithIcon(icons::Crown, "0");
    StopAllCoroutines();
    StartCoroutine(CountScore());
}

Task StateEnd::CountScore() {
    co_await WaitRealtime{0.25f};
    AudioSystem::playEffect("Score");
    World* w = world();
    const double start = w->time.unscaledTime;
    for (;;) {
        const double f = std::clamp((w->time.unscaledTime - start) / 0.6, 0.0, 1.0);
        txtScore->text = ExtensionMethods::ConvertToSmallText(std::floor(score_ * f), 10);
        txtBest->text = popup_look::WithIcon(
            icons::Crown,
            "BEST " + ExtensionMethods::ConvertToSmallText(std::floor(best_ * f), 10));
        if (f >= 1) break;
        co_await NextFrame{};
    }
    txtScore->text = ExtensionMethods::ConvertToSmallText(score_, 10);
    txtBest->text = popup_look::WithIcon(icons::Crown,
                                         "BEST " + ExtensionMethods::ConvertToSmallText(best_, 4));
    UpdateFreeSkinShare();
}

void StateEnd::UpdateFreeSkinShare() {
    const bool offer = SkinManager::instance().MeetConditionToActiveFreeSkinShare();
    smallSkin->UpdateTheme();
    smallSkin->UpdateState(false);
    smallSkin->setActive(offer);
    for (UINode* r : shareRects) {
        world()->tweens.kill(r);
        tw::AnchorPos(r, {r->anchoredPosition.x, offer ? 330.f : 220.f}, 0.3f).SetUpdate(true);
    }
}

void StateEnd::onUpdate() {
    if (!canvasEnabled()) return;
    RewardVideo->SetAvailable(core::hook<IAds>().IsRewardedVideoAvailable());
}

void StateEnd::OnReplayClicked() {
    chooseNewGame = true;
    isPrepareToShowInter = true;
    if (GameManager* gm = GameManager::TryInstance()) gm->Restart(0, 0);
    tw::DelayedCall(this, 0.2f, [] {
        if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
    }).SetUpdate(true);
}

void StateEnd::OnCloseClicked() {
    isPrepareToShowInter = true;
    if (GameManager* gm = GameManager::TryInstance()) gm->Restart(0, 0);
    if (StateManager* sm = StateManager::instance()) {
        sm->ExitPopUp();
        sm->LoadPopup("Home");
    }
}

void StateEnd::OnRatingClicked() {
    RatingCotroller::Rate();
}

void StateEnd::OnLeaderBoardClicked() {
    core::hook<ILeaderboard>().ShowLeaderboard();
}

std::string StateEnd::MailAddress() {
    const std::string subject = "Zorbly - Feedback";
    std::string body = "\n\n\n\n\n";
    body += "App name: Zorbly\n";
    body += "Version: " + std::string(ZORBLY_VERSION) + "\n";
    body += "Language: English\n";
    body += "Model: Desktop\n";
    body += "System version: " + std::string(SDL_GetPlatform()) + "\n";
    body += "User ID: " + platform::DeviceId::get() + "\n";
    body += "Ads Status: Enable";
    return "mailto:" + GameConfig::current().text("policy.supportMail") +
           "?subject=" + ExtensionMethods::UrlEscape(subject) +
           "&body=" + ExtensionMethods::UrlEscape(body);
}

void StateEnd::OnMailClick() {
    outside_links::Open(MailAddress());
}

void StateEnd::OnShareClicked(int network) {
    core::hook<IShare>().ShareResult(true, network);
}

void StateEnd::OnFreeDiamondClicked() {
    core::hook<IAds>().ShowRewardedVideo(
        [](bool earned) {
            if (!earned) return;
            TrackingManager::TrackEvent("ua_click_rv_diamond");
            core::hook<IGameBar>().IncreaseDiamond(100, false, true);
        },
        "freeDiamondEnd");
}

void StateEnd::OnPiggyBankClicked() {
    if (StateManager* sm = StateManager::instance()) sm->LoadPopup("PiggyBank");
}
