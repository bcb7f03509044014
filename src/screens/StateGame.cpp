#include "screens/StateGame.h"

#include <charconv>
#include <cmath>

#include "analytics/RemoteConfigManager.h"
#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameBar.h"
#include "core/IGemEffects.h"
#include "core/IPiggyBank.h"
#include "core/ISpendEvents.h"
#include "data/GameData.h"
#include "engine/Concat.h"
#include "engine/NodeTweens.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "framework/ExtensionMethods.h"
#include "framework/GPoolManager.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/Block.h"
#include "gameplay/BoardParts.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "platform/Haptics.h"
#include "platform/SettingsStore.h"
#include "screens/BoosterButton.h"
#include "screens/Pictures.h"
#include "screens/PopupLook.h"
#include "screens/StateManager.h"
#include "skins/BlockUI.h"
#include "skins/SkinManager.h"

using namespace engine;

namespace {
constexpr float kButtonRowY = -655;  // the booster row beside the launcher, from the centre
constexpr float kButtonSize = 150;
constexpr float kPiggyX = 410;
// The offer's card, from the launcher's ring to the screen's edge and from below the lowest
// row of the board (its cells end at canvas y 1456) to under the bank's fill.
constexpr Vec2 kOfferSize{362, 260};
constexpr float kOfferX = kPiggyX + kButtonSize / 2 + 25 - kOfferSize.x / 2;
constexpr float kOfferY = -650;

void haptic() {
    if (GameData::GetIsVibrate()) platform::Haptics::lightImpact();
}

// One Catmull-Rom segment, running from p1 at t = 0 to p2 at t = 1. The outer points are not
// reached; they only set the slopes at the ends, (p2 - p0) / 2 and (p3 - p1) / 2.
Vec2 catmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    auto f = [&](float a, float b, float c, float d) {
        return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                       (-a + 3 * b - 3 * c + d) * t3);
    };
    return {f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)};
}

/// A point on the smooth curve through three points, t in 0..1.
Vec2 throughThree(Vec2 a, Vec2 b, Vec2 c, float t) {
    // Each half of t covers one segment, with the end point doubled to stand in for the missing
    // neighbour. t = 0.25 is the middle of the first segment, 0.5 is exactly b, and 0.75 is the
    // middle of the second. Both segments have the slope (c - a) / 2 at b, so the path has no
    // corner there.
    if (t < 0.5f) return catmullRom(a, a, b, c, t * 2);
    return catmullRom(a, b, c, c, t * 2 - 1);
}
}  // namespace

// ---------------------------------------------------------------- BoosterButton

BoosterButton::BoosterButton(std::string name, Kind k)
    : PopupButton(std::move(name), Style::Round), kind(k) {
    tool = add<Image>("Tool");
    tool->mesh = k == Kind::Hammer ? pictures::Hammer() : pictures::Spanner();
    tool->stretch(22, 22, 22, 22);
    // The picture and the price tag lie over the button, so they let touches through to it.
    tool->raycastTarget = false;
    priceTag = add<Image>("Price");
    priceTag->place({0.5f, 0}, {0, -14}, {150, 54});
    priceTag->cornerRadius = 27;
    priceTag->raycastTarget = false;
    txtPrice = popup_look::AddLabel(*priceTag, "Text", "", 38);
    txtPrice->stretch();
    txtCount = add<Badge>("Count");
    txtCount->place({1, 1}, {-14, -14}, {58, 58});
    txtDiscount = popup_look::AddLabel(*this, "Discount", "", 32);
    txtDiscount->place({0, 1}, {20, -8}, {110, 40});
    txtDiscount->setActive(false);
}

int BoosterButton::FreeUses() const {
    return kind == Kind::Hammer ? GameData::GetFreeHammer() : GameData::GetFreeSpanner();
}

void BoosterButton::UpdatePrice(int useTimes) {
    const int free = FreeUses();
    if (free <= 0) {
        if (useTimes == -1) return;
        priceTag->setActive(true);
        txtCount->SetCount(0);
        price = kind == Kind::Hammer ? GameManager::HammerPrice(useTimes)
                                     : GameManager::SpannerPrice(useTimes);
        txtPrice->text = popup_look::WithIcon(icons::Diamond, std::to_string(price));
        const float d = RemoteConfigManager::instance().boosterDiscountPercent;
        txtDiscount->setActive(d > 0);
        if (d > 0) txtDiscount->text = engine::Concat("-", PercentText(d), "%");
        return;
    }
    priceTag->setActive(false);
    txtCount->SetCount(free);
    txtDiscount->setActive(false);
}

std::string BoosterButton::PercentText(float percent) {
    // One place at most, without a trailing zero, so the label stays beside its button: 15
    // reads "15", 12.5 "12.5".
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, percent, std::chars_format::fixed, 1);
    std::string t(buf, r.ptr);
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

void BoosterButton::ApplyTheme(const PopupPalette& p) {
    PopupButton::ApplyTheme(p);
    const SkinProperty& s = SkinManager::instance().CurrentSkinProperty();
    // An opaque disc: the board's guide lines run behind it, not through it.
    color = popup_look::Over(s.gBModeAndPause.withAlpha(0.16f), s.bgColor);
    // Pale steel on a pale disc is deepened; the hammer reads by its head on dark discs and by
    // its handle on light ones.
    const bool headReads =
        kind == Kind::Hammer &&
        popup_look::Contrast(pictures::HAMMER_HEAD, color) >= popup_look::ICON_CONTRAST;
    tool->color = headReads
                      ? engine::Color::white()
                      : popup_look::DarkeningTint(
                            kind == Kind::Hammer ? pictures::HAMMER_HANDLE : pictures::SPANNER_BODY,
                            color, popup_look::ICON_CONTRAST);
    priceTag->color = s.gBModeAndPause.withAlpha(0.7f);
    txtPrice->color = s.bgColor;
    txtDiscount->color = popup_look::Readable(p.highlight, color, popup_look::TEXT_CONTRAST);
    txtCount->dot->color = p.primary;
    txtCount->count->color = p.onPrimary;
}

// ---------------------------------------------------------------- StateGame

const std::vector<int>& StateGame::startFromIndex() {
    // These are block indices, not the numbers on the blocks: index i stands for 2 to the power i
    // + 1, so 0 is 2, 7 is 256 and 11 is 4096. The entries pair up with prices() by position.
    static const std::vector<int> v{0, 7, 8, 9, 10, 11};
    return v;
}
const std::vector<int>& StateGame::prices() {
    // This must be at least as long as startFromIndex(), since StartClicked reads it with the
    // index of the chosen entry. The first entry has to stay 0: closing the card picks it and
    // counts on a free start.
    static const std::vector<int> v{0, 100, 200, 300, 500, 800};
    return v;
}

const Prefab* StateGame::diamondTemplate() {
    // The static object keeps one address for the life of the program, so each spawn hands the
    // pool the same template.
    static const Prefab p{"PiggyDiamond", [] {
                              auto i = std::make_unique<Icon>("PiggyDiamond", icons::Diamond);
                              i->sizeDelta = {56, 56};
                              return i;
                          }};
    return &p;
}

UINode* StateGame::slideFrame(const std::string& name) {
    auto* f = add<UINode>(name);
    f->stretch();
    return f;
}

StateGame::StateGame() : GameState("Game") {
    using popup_look::AddButton;
    using popup_look::AddLabel;
    using Style = PopupButton::Style;
    // The board shows through: no dimming, and touches go to the surface, not the background.
    alpha = 0.f;
    background->raycastTarget = false;
    panelTouch_ = add<UINode>("PanelTouch");
    panelTouch_->stretch();
    panelTouch_->raycastTarget = true;

    imgBG = add<Image>("Dim", Color(0, 0, 0, 0));
    imgBG->stretch();
    imgBG->raycastTarget = false;
    imgBG->setActive(false);

    // Tap to play: a pill with its words, mid-board. Taps go through it to the surface.
    partTapToPlay = add<UINode>("TapToPlay");
    partTapToPlay->place({0.5f, 0.5f}, {0, -40}, {640, 150});
    partTapToPlay->blocksRaycasts = false;
    imgTapToPlayBG = partTapToPlay->add<Image>("Background");
    imgTapToPlayBG->stretch();
    imgTapToPlayBG->cornerRadius = 75;
    imgTapToPlayBG->raycastTarget = false;
    imgTapToPlayFG = AddLabel(*partTapToPlay, "Text",
                              popup_look::WithIcon(0xF2C7 /* hand pointing */, "TAP TO PLAY"), 64);
    imgTapToPlayFG->stretch();
    partTapToPlay->setActive(false);

    // Start from: a card with the numbers the player may begin from.
    partStartFrom = add<UINode>("StartFrom");
    partStartFrom->place({0.5f, 0.5f}, {0, 60}, {980, 640});
    startFromCard = partStartFrom->add<Image>("Card");
    startFromCard->stretch();
    startFromCard->cornerRadius = popup_look::CARD_RADIUS;
    startFromCard->shadow = 12;
    startFromTitle = AddLabel(*partStartFrom, "Title", "START FROM", popup_look::TITLE_PX);
    startFromTitle->place({0.5f, 1}, {0, -80}, {800, 100});
    notiText = AddLabel(*partStartFrom, "Note", "Not enough diamonds", 38);
    notiText->place({0.5f, 0}, {0, 210}, {800, 50});
    const int n = static_cast<int>(startFromIndex().size());
    for (int i = 0; i < n; ++i) {
        const float x = (i - (n - 1) / 2.f) * 150;
        auto* hit = partStartFrom->add<Button>("StartFromElementClicked(" + std::to_string(i) + ")",
                                               Color::clear());
        hit->place({0.5f, 0.5f}, {x, 40}, {140, 140});
        hit->clickPunch = 0.08f;
        ButtonTapSound::Attach(hit);
        hit->addListener([this, i] { StartFromElementClicked(i); });
        auto* border = hit->add<Image>("Frame");
        border->stretch(-6, -6, -6, -6);
        border->cornerRadius = 34;
        border->raycastTarget = false;
        auto* ui = hit->add<BlockUI>("Block");
        ui->stretch(10, 10, 10, 10);
        blockBorders.push_back(border);
        blockUis.push_back(ui);
    }
    buttonPlay = AddButton(*partStartFrom, "StartClicked", Style::Primary, "PLAY", 0,
                           {520, popup_look::BUTTON_HEIGHT});
    buttonPlay->place({0.5f, 0}, {0, 110}, {520, popup_look::BUTTON_HEIGHT});
    buttonPlay->addListener([this] { StartClicked(); });
    partStartFrom->setActive(false);

    // The booster and piggy-bank buttons beside the launcher; each in a full-screen frame
    // so it can slide in from off the screen.
    hammerFrame_ = slideFrame("HammerFrame");
    Booster01 = hammerFrame_->add<BoosterButton>("OnHammerClicked", BoosterButton::Kind::Hammer);
    Booster01->place({0.5f, 0.5f}, {-420, kButtonRowY}, {kButtonSize, kButtonSize});
    Booster01->layout();
    Booster01->addListener([this] { OnHammerClicked(); });
    spannerFrame_ = slideFrame("SpannerFrame");
    Booster02 = spannerFrame_->add<BoosterButton>("OnSpannerClicked", BoosterButton::Kind::Spanner);
    Booster02->place({0.5f, 0.5f}, {-245, kButtonRowY}, {kButtonSize, kButtonSize});
    Booster02->layout();
    Booster02->addListener([this] { OnSpannerClicked(); });
    for (BoosterButton* b : {Booster01, Booster02}) {
        b->label->text.clear();
        ButtonTapSound::Attach(b, false);
    }

    // The offer: a card around the piggy-bank button, its prize and countdown on the left,
    // between the launcher and the bank and below the lowest row of the board. The whole
    // card is the offer's button; it lies under the piggy-bank button, which stays on top
    // and starts the same video.
    offerFrame_ = slideFrame("OfferFrame");
    offerFrame_->blocksRaycasts = false;
    RectPiggyBankMovePart = offerFrame_->add<UINode>("Offer");
    RectPiggyBankMovePart->place({0.5f, 0.5f}, {kOfferX, kOfferY}, kOfferSize);
    offerCard = RectPiggyBankMovePart->add<Button>("OnPiggyBankFreeVideoClicked");
    offerCard->stretch();
    offerCard->cornerRadius = 40;
    offerCard->shadow = 8;
    offerCard->clickPunch = 0.05f;
    ButtonTapSound::Attach(offerCard);
    offerCard->addListener([this] { OnPiggyBankFreeVideoClicked(); });
    // The card's part left of the bank.
    constexpr float column = (kPiggyX - kButtonSize / 2) - (kOfferX - kOfferSize.x / 2);
    offerVideo = offerCard->add<Image>("Video");
    offerVideo->mesh = pictures::VideoBadge();
    offerVideo->place({0, 1}, {column / 2, -62}, {76, 76});
    offerVideo->raycastTarget = false;
    PiggyBankPrizeText = AddLabel(*offerCard, "Prize", "", 48);
    PiggyBankPrizeText->align = TextAlign::Center;
    PiggyBankPrizeText->place({0, 1}, {column / 2, -136}, {column - 12, 64});
    CountDownText = offerCard->add<TimerText>("CountDown", 52);
    CountDownText->align = TextAlign::Center;
    CountDownText->place({0, 1}, {column / 2, -204}, {column - 12, 64});
    CountDownText->tenthsPx = 40;
    CountDownText->onFinished = [this] { HidePiggyBankFreeVideo(true); };
    RectPiggyBankMovePart->groupAlpha = 0;
    RectPiggyBankMovePart->setActive(false);

    piggyFrame_ = slideFrame("PiggyFrame");
    ButtonPiggy = AddButton(*piggyFrame_, "OnPiggyBankClicked", Style::Round, "", 0,
                            {kButtonSize, kButtonSize});
    ButtonPiggy->place({0.5f, 0.5f}, {kPiggyX, kButtonRowY}, {kButtonSize, kButtonSize});
    ButtonPiggy->addListener([this] { OnPiggyBankClicked(); });
    RectPiggyBank = ButtonPiggy->add<Image>("Bank");
    RectPiggyBank->mesh = pictures::PiggyBank();
    RectPiggyBank->stretch(16, 16, 22, 16);
    RectPiggyBank->raycastTarget = false;
    RectPiggyBankTarget = RectPiggyBank->add<UINode>("Target");
    RectPiggyBankTarget->place({0.5f, 0.5f}, {-6, 26}, {10, 10});
    // The bank's fill under the picture, as a counter so a growing bank counts up.
    piggyCounter_ = ButtonPiggy->add<Counter>("Progress");
    piggyCounter_->place({0.5f, 0}, {0, -14}, {220, 44});
    piggyCounter_->number->stretch();
    piggyCounter_->number->align = TextAlign::Center;
    piggyCounter_->number->fontPx = 30;
    piggyCounter_->icon->setActive(false);
    piggyCounter_->format = [](double v) {
        return std::to_string(static_cast<long long>(v)) + "/" + std::to_string(IPiggyBank::MAX);
    };
    piggyProgressText = piggyCounter_->number;
}

StateGame::~StateGame() {
    core::withdraw<IGameScreen>(this);
    if (!world() || !engine::Services::tryCurrent()) return;
    if (StateManager* sm = StateManager::instance()) sm->RemovePiggyBankButton(this);
}

void StateGame::onCreated() {
    core::provideUnowned<IGameScreen>(this);
    // The screen is built before the bank is there: the manager refreshes the button once it
    // is, as it does every piggy-bank button.
    if (StateManager* sm = StateManager::instance()) sm->AddPiggyBankButton(this);
    CountDownText->canTick = [] {
        StateManager* sm = StateManager::instance();
        return !sm || sm->isInGame;
    };
    RefreshBoosters();
    UpdatePiggyProgress();
}

void StateGame::openHomeOnce() {
    StateManager* sm = StateManager::instance();
    // The screen is first entered while the manager is built, before the popups are added;
    // then the first frame opens home instead.
    if (!homeDue_ || !sm || !sm->FindPopup("Home")) return;
    // The flag falls before the popup loads, so a call that comes back here during the load does
    // nothing. If neither tutorial record is set, the chance is spent all the same and the player
    // stays on the board.
    homeDue_ = false;
    if (GameData::IsFinishTutorial() || GameData::IsFinishTutorialFromStore())
        sm->LoadPopup("Home");
}

void StateGame::onStart() {
    openHomeOnce();
    // Cleared even if home could not be found, so a later entry cannot bring it up in the middle
    // of a game.
    homeDue_ = false;
}

void StateGame::onUpdate() {
    // The row beside the launcher follows it when the board makes room for a banner.
    if (const float lift = launcherLift(); lift != rowLift_) {
        rowLift_ = lift;
        for (UINode* b : {static_cast<UINode*>(Booster01), static_cast<UINode*>(Booster02),
                          static_cast<UINode*>(ButtonPiggy)})
            b->anchoredPosition.y = kButtonRowY + lift;
        RectPiggyBankMovePart->anchoredPosition.y = kOfferY + lift;
    }
    piggyBankStartCountDown = CountDownText->running;
    piggyBankTimer = static_cast<float>(CountDownText->remaining);
    // The discs are opaque so the guide lines stay behind them; they sit above the screen's
    // dim, so they darken with it as the board behind them does.
    const float dim = imgBG->activeSelf() ? imgBG->color.a : 0.f;
    if (dim != discDim_) {
        discDim_ = dim;
        shadeDiscs();
    }
}

float StateGame::launcherLift() const {
    const GameManager* gm = GameManager::TryInstance();
    if (!gm || !gm->launcher) return 0;
    const Vec2 at = gm->launcher->position().xy();
    return world()->camera.worldToCanvas(at).y - engine::Camera{}.worldToCanvas(at).y;
}

void StateGame::shadeDiscs() {
    const engine::Color shade(0, 0, 0, discDim_);
    for (BoosterButton* b : {Booster01, Booster02}) b->color = popup_look::Over(shade, discBase_);
    ButtonPiggy->color = popup_look::Over(shade, discBase_);
}

void StateGame::ActiveTouch() {
    panelTouch_->raycastTarget = true;
}
void StateGame::DisableTouch() {
    panelTouch_->raycastTarget = false;
}
bool StateGame::IsTouchActive() const {
    return panelTouch_->raycastTarget;
}

void StateGame::OnEnter(bool) {
    // count is 0 on the first entry only, so coming back to the board later does not ask for home
    // again.
    if (count == 0) homeDue_ = true;
    openHomeOnce();
    ++count;
    isShowing = true;
    setCanvasEnabled(true);
    core::hook<IGameBar>().RefreshDiamondCounter();
    // A screen that is in no world yet falls back on the current one. Time has to be set running
    // here because a popup such as StateDoubleChance sets the scale to 0.
    if (World* w = world() ? world() : World::current()) w->time.timeScale = 1.f;
    // ShowStartFrom turned the surface off so that taps around its card do not reach the board.
    // Coming back from another screen with the card still up must not undo that.
    if (!partStartFrom->activeSelf()) ActiveTouch();
    refreshPriceAndFrames(currentIndex);
}

void StateGame::OnExit(bool) {
    isShowing = false;
    DisableTouch();
}

void StateGame::UpdateTheme() {
    const SkinProperty& s = SkinManager::instance().CurrentSkinProperty();
    const PopupPalette p = PopupPalette::Current();
    imgTapToPlayBG->color = s.gTapPlayBG.withAlpha(imgTapToPlayBG->color.a);
    imgTapToPlayFG->color = s.gTapPlayFG.withAlpha(imgTapToPlayFG->color.a);
    const int n = static_cast<int>(blockUis.size());
    for (int i = 0; i < n; ++i) {
        blockUis[i]->UpdateBlockUI(startFromIndex()[i], 1.f);
        blockBorders[i]->color = p.highlight.withAlpha(blockBorders[i]->color.a);
    }
    startFromCard->color = p.panel;
    startFromTitle->color = p.title;
    notiText->color = p.subtext.withAlpha(notiText->color.a);
    buttonPlay->ApplyTheme(p);
    for (BoosterButton* b : {Booster01, Booster02}) b->ApplyTheme(p);
    ButtonPiggy->ApplyTheme(p);
    discBase_ = popup_look::Over(s.gBModeAndPause.withAlpha(0.16f), s.bgColor);
    shadeDiscs();
    piggyProgressText->color = s.gBScoreText;
    offerCard->color = p.panel;
    PiggyBankPrizeText->color = p.title;
    CountDownText->color = p.text;
}

// ---------------------------------------------------------------- tap to play

bool StateGame::IsAnimating() const {
    const UINode* moving[] = {imgBG, partTapToPlay, partStartFrom, imgTapToPlayBG};
    for (const UINode* n : moving)
        if (tweenCount(*n) > 0) return true;
    // The flag covers a tap that is being played out, up to the moment its completion callback
    // runs.
    return tapping_;
}

void StateGame::ShowTapToPlay() {
    gState = StateGameState::TapToPLay;
    // Killing the dim's fade below also drops the callback that would have cleared this flag. Left
    // set, it would make OnTapToPlay ignore every tap on the new prompt.
    tapping_ = false;
    partTapToPlay->setActive(true);
    imgBG->setActive(true);
    killTweens(*imgBG);
    killTweens(*partTapToPlay);
    // SetUpdate(true) puts a tween on unscaled time, so the prompts fade at the same speed even
    // while the world's time scale is 0.
    DOFade(*imgBG, 0.7f, 0.3f).SetUpdate(true);
    DOGroupFade(*partTapToPlay, 1, 0.3f).SetUpdate(true);
    killTweens(*imgTapToPlayBG);
    killTweens(*imgTapToPlayFG);
    // The tap scaled the pill up; a new prompt starts from its own size.
    imgTapToPlayBG->setLocalScale(1.f);
    imgTapToPlayBG->color.a = 1;
    imgTapToPlayFG->color.a = 1;
}

void StateGame::OnTapToPlay() {
    // A second tap while the prompt plays away changes nothing.
    if (tapping_) return;
    tapping_ = true;
    DisableTouch();
    killTweens(*imgBG);
    // The completion hangs on the dim because its fade is the longest, 0.3 seconds against 0.2 for
    // the pill and its words. Nothing is switched off while it can still be seen, and touches come
    // back only after the state has become Playing.
    DOFade(*imgBG, 0, 0.3f).SetUpdate(true).OnComplete([this] {
        tapping_ = false;
        if (auto* gm = GameManager::TryInstance()) gm->SetState(State::Playing);
        partTapToPlay->setActive(false);
        imgBG->setActive(false);
        ActiveTouch();
    });
    DOScale(*imgTapToPlayBG, 3, 0.2f).SetUpdate(true);
    AudioSystem::playEffect("TapToPlay");
    DOFade(*imgTapToPlayBG, 0, 0.2f).SetUpdate(true);
    DOFade(*imgTapToPlayFG, 0, 0.2f).SetUpdate(true);
}

// Fades out the dim and both prompts, whichever is showing, and switches them off together. The
// game's state is not touched, unlike after a tap. If ShowTapToPlay runs before the fade ends, it
// kills the tween that carries the completion, so the new prompt is not switched off by the old
// one.
void StateGame::HideTapToPlay() {
    gState = StateGameState::None;
    for (UINode* n : {static_cast<UINode*>(imgBG), partStartFrom, partTapToPlay}) killTweens(*n);
    DOFade(*imgBG, 0, 0.3f).SetUpdate(true);
    DOGroupFade(*partStartFrom, 0, 0.3f).SetUpdate(true);
    DOGroupFade(*partTapToPlay, 0, 0.3f).SetUpdate(true).OnComplete([this] {
        imgBG->setActive(false);
        partStartFrom->setActive(false);
        partTapToPlay->setActive(false);
        ActiveTouch();
    });
}

// Hides both prompts at once through their alpha alone. Their active flags and the dim stay as
// they are, and no completion callback is set up.
void StateGame::Reset() {
    gState = StateGameState::None;
    killTweens(*partStartFrom);
    killTweens(*partTapToPlay);
    partStartFrom->groupAlpha = 0;
    partTapToPlay->groupAlpha = 0;
}

// ---------------------------------------------------------------- start from

void StateGame::ShowStartFrom() {
    gState = StateGameState::StartFrom;
    core::hook<IGameBar>().UpdatePauseSprite(true);
    partStartFrom->setActive(true);
    imgBG->setActive(true);
    partTapToPlay->setActive(false);
    killTweens(*imgBG);
    killTweens(*partStartFrom);
    partStartFrom->groupAlpha = 0;
    DOFade(*imgBG, 0.7f, 0.3f).SetUpdate(true);
    DOGroupFade(*partStartFrom, 1, 0.3f).SetUpdate(true);
    currentIndex = 0;
    notiText->color.a = 0;
    refreshPriceAndFrames(0);
    // The card is a choice the player must make first, so the board stays deaf until StartClicked
    // turns touches on again.
    DisableTouch();
    const double best = GameData::GetHighNum();
    for (size_t i = 0; i < blockUis.size(); ++i) {
        const double number = AFramework::PowerOfTwo(startFromIndex()[i] + 1);
        blockUis[i]->UpdateBlockUI(startFromIndex()[i], 1.f);
        // Offers only numbers the player has already reached, plus the first entry in any case. A
        // best of 1024 shows 2, 256, 512 and 1024 and hides 2048 and 4096. The parent is the
        // entry's button, so its hit area, frame and block vanish together.
        blockUis[i]->parent()->setActive(i == 0 || best >= number);
    }
}

// An index outside the price list changes nothing. Otherwise the frame at k fades in and the
// others fade out from wherever they are, so a repeated call with the same index settles on the
// same look.
void StateGame::refreshPriceAndFrames(int k) {
    if (k < 0 || k >= static_cast<int>(prices().size())) return;
    const int price = prices()[k];
    buttonPlay->SetText(price != 0
                            ? "PLAY  " + popup_look::WithIcon(icons::Diamond, std::to_string(price))
                            : "PLAY");
    for (size_t i = 0; i < blockBorders.size(); ++i) {
        killTweens(*blockBorders[i]);
        DOFade(*blockBorders[i], static_cast<int>(i) == k ? 1.f : 0.f, 0.3f).SetUpdate(true);
    }
}

void StateGame::StartFromElementClicked(int index) {
    if (index < 0 || index >= static_cast<int>(startFromIndex().size())) return;
    // The preview block does more than show the choice: StartClicked reads the starting number
    // back from it, so the number must be set here before the game can start from it.
    if (auto* gm = GameManager::TryInstance(); gm && gm->previewBlock)
        gm->previewBlock->SetNumber(AFramework::PowerOfTwo(startFromIndex()[index] + 1));
    refreshPriceAndFrames(index);
    currentIndex = index;
}

void StateGame::StartClicked() {
    const int price = prices()[currentIndex];
    StateManager* sm = StateManager::instance();
    if (GameData::GetDiamond() < price) {
        // Until the shop exists nothing opens, so the note says why nothing starts.
        if (sm) sm->LoadPopup("ShopDiamond");
        killTweens(*notiText);
        notiText->color.a = 1;
        DOFade(*notiText, 0, 0.4f).SetDelay(1.2f).SetUpdate(true);
        return;
    }
    GameManager* gm = GameManager::TryInstance();
    ShowTapToPlay();
    const double number = gm && gm->previewBlock ? gm->previewBlock->num : 2;
    if (gm) gm->RecordStartFrom(number);
    if (gm) gm->play.startFrom(number);
    killTweens(*partStartFrom);
    DOGroupFade(*partStartFrom, 0, 0.3f).SetUpdate(true).OnComplete([this] {
        partStartFrom->setActive(false);
    });
    core::hook<IGameBar>().UpdatePauseSprite(false);
    ActiveTouch();
    AudioSystem::playEffect("Successful");
    if (ShootManager* shooter = ShootManager::TryInstance()) shooter->currentNum = number;
    TrackingManager::TrackEvent("start_from_" + std::to_string(currentIndex));
    if (price > 0) {
        core::hook<ISpendEvents>().LogSpendCreditsEvent("startFrom", price);
        // The price and the game that starts from the bigger block: one commit, and saved
        // at once, though no move has scored yet, so a quit keeps what was bought.
        platform::settings().transaction([&] {
            core::hook<IGameBar>().DecreaseDiamond(price);
            if (gm) gm->UpdateGameData(true);
        });
    }
}

// Closing the card is also a choice: it picks the free first entry and starts with it. The price
// of 0 passes the diamond check, so the shop does not open on this path.
void StateGame::OnCloseClicked() {
    StartFromElementClicked(0);
    StartClicked();
}

// ---------------------------------------------------------------- boosters

void StateGame::RefreshBoosters() {
    const GameManager* gm = GameManager::TryInstance();
    // Without a game both boosters are priced as not yet used.
    UpdateBoosterButtons(gm ? gm->play.hammerCount : 0, gm ? gm->play.spannerCount : 0);
}

void StateGame::UpdateBoosterButtons(int hammerUses, int spannerUses) {
    Booster01->UpdatePrice(hammerUses);
    Booster02->UpdatePrice(spannerUses);
}

namespace {
// The shared path of both boosters: refresh the button, check that the player can pay, then ask
// the game manager. Nothing is charged in this function. The manager answers with an empty string
// when the booster is taken up and with some text when it refuses, in which case there is no sound
// and no vibration.
void useBooster(BoosterButton& button, bool hammer) {
    StateManager* sm = StateManager::instance();
    GameManager* gm = GameManager::TryInstance();
    // The shown price may be stale (free uses granted or spent elsewhere): ask afresh.
    if (gm) button.UpdatePrice(hammer ? gm->play.hammerCount : gm->play.spannerCount);
    // Diamonds matter only when no free use is left: with 50 diamonds, a price of 100 and one free
    // use, the booster goes ahead.
    if (GameData::GetDiamond() < button.price && button.FreeUses() <= 0) {
        // The shop opens only over the bare board, so repeated taps do not pile it on top of
        // another popup.
        if (sm && sm->CurrentStateName() == "Game" && sm->ShowingPopups().empty()) {
            AudioSystem::playEffect("Button2");
            sm->LoadPopup("ShopDiamond");
        }
        return;
    }
    if (!gm) return;
    const std::string refused = hammer ? gm->UseBoosterRemove() : gm->UseBoosterSwap();
    if (!refused.empty()) return;
    AudioSystem::playEffect("Booster_Choosed");
    haptic();
}
}  // namespace

void StateGame::OnHammerClicked() {
    useBooster(*Booster01, true);
}

void StateGame::OnSpannerClicked() {
    useBooster(*Booster02, false);
}

// ---------------------------------------------------------------- tutorial look

void StateGame::OnTutorial() {
    for (UINode* f : {hammerFrame_, spannerFrame_, piggyFrame_}) f->setActive(false);
}

void StateGame::OnFinishTutorial() {
    // Each frame fills the screen, so a slide of one width starts off the screen.
    auto slide = [](UINode& frame, eDirection d) {
        frame.setActive(true);
        ExtensionMethods::Show(frame, d, {0, 0}, {1, 1}, {}, {}, Ease::OutBack, 0.3f, 0.f);
    };
    // Each button comes in from the side it sits on: the piggy bank at x 410 from the right, the
    // boosters at -420 and -245 from the left.
    slide(*piggyFrame_, eDirection::Right);
    slide(*hammerFrame_, eDirection::Left);
    slide(*spannerFrame_, eDirection::Left);
}

// ---------------------------------------------------------------- diamonds and the offer

void StateGame::IncreaseSingleDiamond(Vec3 worldPosition) {
    core::hook<IGameBar>().FlyCollectedDiamond(worldPosition);
    // The offer waits 0.8 seconds of real time, so it comes up behind the diamond's flight and
    // does not start together with it.
    StartCoroutine(C_ShowOfferLater());
}

Task StateGame::C_ShowOfferLater() {
    co_await WaitRealtime{0.8f};
    ShowPiggyBankFreeVideo();
}

bool StateGame::PiggyOfferOpen() {
    // A closing offer stays active while it slides away, so being active is not enough. The
    // raycast flag marks it as open, and the hide path clears that flag before the slide starts.
    return RectPiggyBankMovePart->activeSelf() && RectPiggyBankMovePart->raycastTarget;
}

void StateGame::ShowPiggyBankFreeVideo() {
    UINode* panel = RectPiggyBankMovePart;
    panel->setActive(true);
    killTweens(*panel);
    panel->groupAlpha = 0;
    panel->raycastTarget = true;
    offerFrame_->blocksRaycasts = true;
    const bool video = core::hook<IAds>().IsRewardedVideoAvailable();
    offerVideo->color.a = video ? 1.f : 0.4f;
    paidBankFrom_ = -1;
    Vec2 home = panel->anchorMin;
    if (panel->anchorMin.x > 0.9f) home = {0.5f, 0.5f};  // still out from the last slide
    // The prize is drawn before the card shows: it takes taps while it fades in, and a tap
    // then pays what it shows.
    piggyBankPrize = 10 * World::require().rng.range(5, 21);
    PiggyBankPrizeText->text =
        popup_look::WithIcon(icons::Diamond, engine::Concat("+", piggyBankPrize));
    ExtensionMethods::Show(*panel, eDirection::Right, home, home, {}, {}, Ease::OutBack, 0.3f, 0);
    DOGroupFade(*panel, 1, 0.3f).OnComplete([this] {
        CountDownText->Start(PiggyBankDiamondDuration);
    });
}

void StateGame::HidePiggyBankFreeVideo(bool isAnim) {
    // The timer stops first, so it cannot run out during the slide and close the offer a second
    // time.
    CountDownText->Stop();
    UINode* panel = RectPiggyBankMovePart;
    killTweens(*panel);
    panel->raycastTarget = false;
    offerFrame_->blocksRaycasts = false;
    // The quick way out removes the offer and pays nothing; only the animated one goes on to
    // AddDiamondToPiggyBank. The anchors return to the middle because a slide may have left them
    // off the screen.
    if (!isAnim) {
        panel->groupAlpha = 0;
        panel->anchorMin = panel->anchorMax = {0.5f, 0.5f};
        panel->setActive(false);
        return;
    }
    DOGroupFade(*panel, 0, 0.3f);
    ExtensionMethods::Hide(*panel, eDirection::Right, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, Ease::InBack,
                           {}, 0.f, 0.3f);
    AddDiamondToPiggyBank();
}

void StateGame::OnPiggyBankFreeVideoClicked() {
    // A card that is fading out no longer takes the tap, and a paid offer is on its way out:
    // another video would pay nothing.
    if (PiggyOfferOpen() && paidBankFrom_ < 0) startOfferVideo();
}

void StateGame::CompletePiggyBankAnimations() {
    if (piggyCounter_->counting()) piggyCounter_->SetValue(piggyCounter_->target());
    killTweens(*RectPiggyBank, true);
}

void StateGame::OnPiggyBankClicked() {
    if (PiggyOfferOpen()) {
        OnPiggyBankFreeVideoClicked();
        return;
    }
    if (StateManager* sm = StateManager::instance()) sm->LoadPopup("PiggyBank");
}

void StateGame::startOfferVideo() {
    core::hook<IAds>().ShowRewardedVideo(
        [](bool watched) {
            if (!watched) return;
            StateManager* sm = StateManager::instance();
            if (!sm) return;
            StateGame* game = sm->stateGame;
            if (game->paidBankFrom_ >= 0) return;  // one offer pays once
            IPiggyBank& bank = core::hook<IPiggyBank>();
            game->paidBankFrom_ = bank.GetPiggybankProgress();
            // The wallet's prize and the bank's, which the offer only shows going in as it
            // leaves: one commit.
            platform::settings().transaction([&] {
                core::hook<IGameBar>().IncreaseDiamond(game->piggyBankPrize, false, true);
                bank.IncreaseProgress(game->piggyBankPrize);
            });
            game->CountDownText->Stop();
            tweensFor(*game).add(&game->piggyBankPrize, 1.f).SetUpdate(true).OnComplete([game] {
                game->HidePiggyBankFreeVideo(true);
            });
        },
        "PiggyBank");
}

void StateGame::UpdatePiggyProgress() {
    const int progress = core::hook<IPiggyBank>().GetPiggybankProgress();
    // A bank that just grew keeps counting up to its new fill.
    if (piggyCounter_->counting() && piggyCounter_->target() == progress) return;
    piggyCounter_->SetValue(progress);
}

void StateGame::AddDiamondToPiggyBank() {
    IPiggyBank& bank = core::hook<IPiggyBank>();
    // A prize the offer's video paid is in the bank already: the pictures show it arriving.
    const bool paid = paidBankFrom_ >= 0;
    const int before = paid ? paidBankFrom_ : bank.GetPiggybankProgress();
    paidBankFrom_ = -1;
    const bool full = before >= IPiggyBank::MAX;
    for (int i = 0; i < 5; ++i) StartCoroutine(C_FlyToBank(i, full));
    if (full) return;
    if (!paid) bank.IncreaseProgress(piggyBankPrize);
    piggyCounter_->SetValue(before);
    piggyCounter_->CountTo(bank.GetPiggybankProgress(), 0.4f, 0.6f, false);
}

// The flight of one of the five diamonds, told apart by i. It pops up near the bank, waits its
// turn, flies in along a curve, and then either vanishes in a sparkle or is thrown back. The way
// in runs on scaled time and halts with the game; the way back runs on real time.
Task StateGame::C_FlyToBank(int i, bool full) {
    World& w = World::require();
    auto* gem = GPoolManager::Spawn<Icon>(diamondTemplate());
    // The deposit does not depend on the flight, so with no diamond from the pool only the picture
    // is lost.
    if (!gem) co_return;
    gem->setParent(RectPiggyBank, false);
    // A diamond from the pool may carry the look of its last flight, so colour, anchors, position
    // and scale are all set before it is used.
    gem->color = PopupPalette::Current().diamond;
    gem->anchorMin = gem->anchorMax = {0.5f, 0.5f};
    const Vec2 start{static_cast<float>(w.rng.range(-100, 100)),
                     50.f + static_cast<float>(w.rng.range(-100, 0))};
    gem->anchoredPosition = start;
    gem->setLocalScale(0.f);
    DOScale(*gem, 1, 0.2f);
    const Vec2 target = RectPiggyBankTarget->anchoredPosition;
    // The middle point lies 64 above the midpoint of the straight line, which makes the path an
    // arc.
    const Vec2 mid = (start + target) * 0.5f + Vec2{0, 0.4f * 160.f};
    // Diamond 0 leaves after 0.2 seconds, when it has grown to full size, and diamond 4 after 0.6,
    // so they drop in one after another.
    co_await Wait{0.2f + 0.1f * i};
    const float flight = 0.4f;
    // The step is added after the wait, so it is the length of the new frame. The loop ends
    // without drawing t / flight = 1, which is why the position is set to the target below.
    for (float t = 0; t < flight; t += w.time.deltaTime) {
        gem->anchoredPosition = throughThree(start, mid, target, t / flight);
        co_await NextFrame{};
    }
    gem->anchoredPosition = target;
    // The bank shakes a little as each diamond drops in.
    killTweens(*RectPiggyBank, true);
    Image* bank = RectPiggyBank;
    auto& shake = tweensFor(*bank).add(tweenKey(*bank), 0.1f);
    shake.apply = [bank](float e) {
        // As e goes from 0 to 1 the sine makes five full swings while 1 - e shrinks them. At e =
        // 0.05 the scale is 1 + 0.1 * 0.95 = 1.095, and at e = 1 it is back at 1.
        bank->setLocalScale(1 + 0.1f * std::sin(e * 3.14159265f * 10) * (1 - e));
    };
    shake.OnComplete([bank] { bank->setLocalScale(1.f); });
    StateManager* sm = StateManager::instance();
    // The sparkle is kept for a bare board. With a popup open, a diamond the bank did accept also
    // takes the way back below.
    if (!full && (!sm || sm->ShowingPopups().empty())) {
        core::hook<IGemEffects>().Sparkle(gem->canvasRect().center());
        // Tweens are tied to the node, so they have to end before it returns to the pool, or they
        // would go on changing it in its next use.
        killTweens(*gem);
        GPoolManager::Despawn(gem);
        co_return;
    }
    // A full bank turns the diamonds away: they bounce back and fade.
    const float spin = static_cast<float>(w.rng.range(-100, 100));
    // This wait cancels the stagger of the arrivals: diamond 0 came first and waits 0.4 seconds,
    // diamond 4 came last and waits none. At normal speed all five bounce off together, one second
    // after the start.
    co_await WaitRealtime{std::max(0.f, 0.4f - 0.1f * i)};
    const float back = 0.5f;
    for (float t = 0; t < back; t += w.time.unscaledDeltaTime) {
        const float k = t / back;
        gem->anchoredPosition = throughThree(target, mid, start, k);
        // spin is the angle in full, between -100 and 100, and grows with k, so each diamond turns
        // its own way at an even rate.
        gem->setLocalRotation(spin * k);
        gem->color.a = 1 - k;
        co_await NextFrame{};
    }
    killTweens(*gem);
    // Spawning does not reset the rotation here, so the tilt has to be undone before the diamond
    // goes back to the pool.
    gem->setLocalRotation(0);
    gem->color.a = 1;
    GPoolManager::Despawn(gem);
}
