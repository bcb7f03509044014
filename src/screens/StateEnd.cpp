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
#include "engine/render/Mesh.h"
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
#include "skins/BlockUI.h"
#include "skins/SkinManager.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

/// Stars and confetti flying out of the new-best banner and falling, in canvas space and on
/// unscaled time, so the moment plays whatever the game clock does.
class NewBestBurst : public UINode {
  public:
    NewBestBurst() : UINode("NewBestBurst") { sizeDelta = {10, 10}; }
    std::vector<Color> palette{Color::white()};
    void Play() {
        age_ = 0;
        auto& rng = World::require().rng;
        for (Part& p : parts_) {
            const float a = rng.range(0.f, 2 * kPi);
            const float speed = rng.range(500.f, 1300.f);
            p = {{std::cos(a) * speed * 1.2f, std::sin(a) * speed * 0.8f + 400},
                 rng.range(16.f, 34.f),
                 rng.range(0.f, 360.f),
                 rng.range(-400.f, 400.f),
                 static_cast<int>(rng.range(0.f, 64.f)),
                 rng.value() < 0.4f};
        }
        setActive(true);
    }
    bool playing() const { return activeSelf() && age_ < kLife; }
    bool wantsUpdate() const override { return true; }
    void onUpdate() override {
        age_ += world()->time.unscaledDeltaTime;
        if (age_ >= kLife) setActive(false);
    }
    void drawUI(DrawList& out, const Affine& m, float alpha) const override {
        static const auto star = shapes::star(5, 0.5f, 0.22f);
        static const auto chip = shapes::roundedRect(1.f, 0.55f, 0.1f);
        const float k = std::min(age_ / kLife, 1.f);
        for (const Part& p : parts_) {
            DrawCommand d;
            d.mesh = p.star ? star : chip;
            // Thrown out, slowed by the air and pulled down.
            const float t = age_;
            const float drag = (1 - std::exp(-2.2f * t)) / 2.2f;
            const Vec2 at{p.v.x * drag, p.v.y * drag - 260 * t * t};
            const float s = p.size * (1 - k * 0.4f);
            d.transform = m * Affine::translate(at.x, at.y) * Affine::rotate(p.angle + p.spin * t) *
                          Affine::scale(s, s);
            const Color c = palette[static_cast<size_t>(p.colour) % palette.size()];
            d.tint = c.withAlpha(c.a * alpha * (k < 0.7f ? 1 : (1 - k) / 0.3f));
            out.commands.push_back(d);
        }
    }

  private:
    static constexpr float kLife = 1.6f, kPi = 3.14159265f;
    static constexpr int kCount = 70;
    struct Part {
        Vec2 v;
        float size, angle, spin;
        int colour;
        bool star;
    };
    Part parts_[kCount] = {};
    float age_ = kLife;
};

namespace {
// Each network's own colour and glyph, so the two buttons read apart at a glance.
struct Network {
    const char* label;
    uint32_t glyph;
    Color body;
};
const Network kNetworks[2] = {
    {"CHAT", 0xF361 /* message */, Color::hex(0x2f6fde)},
    {"PHOTOS", 0xF100 /* camera */, Color::hex(0xc2306a)},
};
// One number form for the whole screen: the digits of the score, short only past them.
std::string EndNumber(double value) {
    return ExtensionMethods::ConvertToSmallText(value, 10);
}
}  // namespace

const char* StateEnd::ShareLabel(int network) {
    return kNetworks[network ? 1 : 0].label;
}

bool StateEnd::IsNewBest() {
    const GameManager* gm = GameManager::TryInstance();
    // The stored best already holds this game's score when it beat the old one.
    return gm && gm->play.score > 0 && gm->play.score >= GameData::GetHighScore();
}

StateEnd::StateEnd() : PopupBase("End", "GAME OVER", {940, 1400}) {
    txtGameOver = title;
    // First, so the confetti flies behind the numbers and the buttons.
    burst_ = content->add<NewBestBurst>();
    burst_->place({0.5f, 1}, {0, -40}, burst_->sizeDelta);
    burst_->setActive(false);
    txtScoreTitle = AddLabel(*content, "ScoreTitle", "SCORE", 44);
    txtScoreTitle->place({0.5f, 1}, {0, -40}, {800, 60});
    newBestBanner = content->add<Image>("NewBest");
    newBestBanner->place({0.5f, 1}, {0, -40}, {470, 84});
    newBestBanner->cornerRadius = 42;
    newBestBanner->shadow = 8;
    newBestBanner->raycastTarget = false;
    newBestText_ =
        AddLabel(*newBestBanner, "Text", popup_look::WithIcon(icons::Star, "NEW BEST"), 50);
    newBestText_->stretch();
    newBestBanner->setActive(false);
    txtScore = AddLabel(*content, "Score", "0", 130);
    txtScore->place({0.5f, 1}, {0, -178}, {800, 150});
    // Best and the highest block side by side under the score.
    bestTitle_ = AddLabel(*content, "BestTitle", popup_look::WithIcon(icons::Crown, "BEST"), 36);
    bestTitle_->place({0.5f, 1}, {-200, -268}, {380, 50});
    txtBest = AddLabel(*content, "Best", "", 56);
    txtBest->place({0.5f, 1}, {-200, -326}, {380, 70});
    txtHighestTitle = AddLabel(*content, "HighestTitle", "HIGHEST BLOCK", 36);
    txtHighestTitle->place({0.5f, 1}, {200, -268}, {380, 50});
    highestBlock = content->add<BlockUI>("HighestBlock");
    highestBlock->place({0.5f, 1}, {200, -336}, {96, 96});

    auto* play = AddButton(*content, "OnReplayClicked", Style::Primary, "PLAY AGAIN", icons::Replay,
                           {660, 150});
    play->place({0.5f, 1}, {0, -480}, {660, 150});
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
        b->place({0.5f, 1}, {x, -655}, {140, 140});
        b->addListener(specs[i].op);
        auto* caption =
            AddLabel(*content, std::string(specs[i].name) + "Caption", specs[i].caption, 34);
        caption->place({0.5f, 1}, {x, -760}, {200, 50});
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
        rect->place({0.5f, 0}, {n ? 200.f : -200.f, 220}, {370, 110});
        auto* b = AddButton(*rect, n ? "OnShare2Clicked" : "OnShare1Clicked", Style::Primary,
                            kNetworks[n].label, kNetworks[n].glyph, {370, 110});
        b->stretch();
        b->layout();
        b->addListener([this, n] { OnShareClicked(n); });
        shareRects[n] = rect;
        shareButtons_[n] = b;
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
    for (int n = 0; n < 2; ++n) {
        PopupButton* b = shareButtons_[n];
        b->color = kNetworks[n].body;
        b->label->color = Color::white();
    }
    for (Label* c : captions_) c->color = p.text;
    txtScoreTitle->color = p.subtext;
    txtScore->color = p.title;
    bestTitle_->color = p.subtext;
    txtHighestTitle->color = p.subtext;
    txtBest->color = p.title;
    newBestBanner->color = p.primary;
    newBestText_->color = p.onPrimary;
    burst_->palette = {p.primary, p.highlight, p.secondary, Color::white()};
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
    newBest_ = IsNewBest();
    if (gm) gm->ChangeLeaderBoardOnEnd();
    score_ = gm ? gm->play.score : 0;
    best_ = GameData::GetHighScore();
    // A character, not "0": GCC 12 at -O3 warns (-Wrestrict) on a one-letter literal here.
    txtScore->text = '0';
    txtBest->text = '0';
    txtScoreTitle->setActive(true);
    newBestBanner->setActive(false);
    burst_->setActive(false);
    const double highest = gm ? gm->play.highestNum : 0;
    highestBlock->setActive(highest != 0);
    txtHighestTitle->setActive(highest != 0);
    // Alone, the best stands in the middle.
    for (Label* l : {bestTitle_, txtBest}) l->anchoredPosition.x = highest != 0 ? -200.f : 0.f;
    // The infinite block is -1; past 2^308 every number is it.
    if (highest != 0)
        highestBlock->UpdateBlockUI(highest < 0
                                        ? Constant::MAX_INDEX
                                        : std::max(0, static_cast<int>(std::log2(highest)) - 1),
                                    1.f);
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
        txtScore->text = EndNumber(std::floor(score_ * f));
        txtBest->text = EndNumber(std::floor(best_ * f));
        if (f >= 1) break;
        co_await NextFrame{};
    }
    txtScore->text = EndNumber(score_);
    txtBest->text = EndNumber(best_);
    if (newBest_) CelebrateNewBest();
    UpdateFreeSkinShare();
}

void StateEnd::CelebrateNewBest() {
    txtScoreTitle->setActive(false);
    newBestBanner->setActive(true);
    newBestBanner->setLocalScale(0.2f);
    tw::Scale(newBestBanner, 1.f, 0.45f).SetEase(Ease::OutBack).SetUpdate(true);
    burst_->Play();
    AudioSystem::playEffect("ConfettiCannons");
}

void StateEnd::UpdateFreeSkinShare() {
    const bool offer = SkinManager::instance().MeetConditionToActiveFreeSkinShare();
    smallSkin->UpdateTheme();
    smallSkin->UpdateState(false);
    smallSkin->setActive(offer);
    // A slide still under way would pull at the same position, so it is ended first. Only y moves:
    // 330 with an offer, 220 without. With no change of height the tween simply ends where it
    // began.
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
    // OnEnter clears this flag and close leaves it alone, so within this class it tells a replay
    // from a close.
    chooseNewGame = true;
    isPrepareToShowInter = true;
    if (GameManager* gm = GameManager::TryInstance()) gm->Restart(0, 0);
    // The game restarts at once and the popup leaves 0.2 seconds later, so the board is already
    // new when the card goes.
    tw::DelayedCall(this, 0.2f, [] {
        if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
    }).SetUpdate(true);
}

void StateEnd::OnCloseClicked() {
    isPrepareToShowInter = true;
    if (GameManager* gm = GameManager::TryInstance()) gm->Restart(0, 0);
    if (StateManager* sm = StateManager::instance()) {
        // ExitPopUp does not name the popup it closes, so it has to come before home is loaded;
        // the other way round, home could be the one to go.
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
    // The game as it went, for the player to attach: support can play it again.
    if (GameManager* gm = GameManager::TryInstance()) gm->replay.flush(gm->play);
    const auto replay = gameplay::ReplayRecorder::latest(gameplay::ReplaySettings::of().folder);
    if (!replay.empty()) body += "\nReplay of the last game (please attach): " + replay.string();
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
            // This sits behind the reward check, so it counts videos that paid out, not taps on
            // the button.
            TrackingManager::TrackEvent("ua_click_rv_diamond");
            core::hook<IGameBar>().IncreaseDiamond(100, false, true);
        },
        "freeDiamondEnd");
}

void StateEnd::OnPiggyBankClicked() {
    if (StateManager* sm = StateManager::instance()) sm->LoadPopup("PiggyBank");
}
