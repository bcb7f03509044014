#include "screens/GameBarController.h"

#include <algorithm>

#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGemEffects.h"
#include "core/IPlayControl.h"
#include "data/GameData.h"
#include "engine/Concat.h"
#include "engine/NodeTweens.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "engine/ui/SafeArea.h"
#include "framework/AudioSystem.h"
#include "framework/ExtensionMethods.h"
#include "gameplay/GameManager.h"
#include "screens/Pictures.h"
#include "screens/PopupLook.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"

using namespace engine;

namespace {
// Service that holds the world's single bar. The pointer does not own it: the canvas holds the
// node, and the bar's destructor clears the slot.
struct GameBarSlot {
    GameBarController* bar = nullptr;
};

constexpr float kStripHeight = 176;

// Where a sliding element rests outside its slot: half a slot to the side, or `vertical`
// slots up or down (half on the way in, a whole one on the way out).
Vec2 slideOffset(eDirection d, float vertical) {
    // Offsets are fractions of the slot, with y pointing up. Around the home anchor of 0.5, Left
    // gives x = 0 and Right x = 1, while Top gives y = 1 on the way in and 1.5 on the way out.
    switch (d) {
        case eDirection::Left:
            return {-0.5f, 0};
        case eDirection::Right:
            return {0.5f, 0};
        case eDirection::Top:
            return {0, vertical};
        case eDirection::Bottom:
            return {0, -vertical};
    }
    return {0, 0};
}

// Both anchors of a point-anchored element move together.
Tween& anchorPoint(UINode& rect, Vec2 to, float duration) {
    Tween& t = tweensFor(rect).add(tweenKey(rect), duration);
    // The start point is shared by both callbacks and read again in onBegin, so a delayed tween
    // sets off from where the element is at that moment and not from where it was when the tween
    // was made.
    auto from = std::make_shared<Vec2>(rect.anchorMin);
    t.onBegin = [&rect, from] { *from = rect.anchorMin; };
    t.apply = [&rect, from, to](float e) { rect.anchorMin = rect.anchorMax = lerp(*from, to, e); };
    return t;
}
}  // namespace

// Null before Create and after the bar is destroyed; callbacks that may outlive the bar go through
// here instead of holding a pointer.
GameBarController* GameBarController::instance() {
    auto* slot = Services::current().find<GameBarSlot>();
    return slot ? slot->bar : nullptr;
}

// A second call returns the existing bar and ignores its canvas argument.
GameBarController& GameBarController::Create(Canvas& canvas) {
    auto& slot = World::require().services.get<GameBarSlot>();
    if (slot.bar) return *slot.bar;
    slot.bar = canvas.add<GameBarController>();
    return *slot.bar;
}

GameBarController::GameBarController() : UINode("GameBar") {
    stretch();
    build();
}

GameBarController::~GameBarController() {
    if (World* w = world()) {
        // The crown's pop is keyed to a member of this object and its callbacks hold the crown's
        // pointer, so it has to end before the bar goes.
        w->tweens.kill(&crownSequence_);
        // Cleared only when the slot still names this bar, so a different bar's entry is left
        // alone.
        if (auto* slot = w->services.find<GameBarSlot>(); slot && slot->bar == this)
            slot->bar = nullptr;
    }
    core::withdraw<IGameBar>(this);
}

void GameBarController::onCreated() {
    core::provideUnowned<IGameBar>(this);
    if (StateManager* sm = StateManager::instance()) sm->UpdateTheme();
}

void GameBarController::build() {
    using popup_look::AddButton;
    using popup_look::AddLabel;
    using Style = PopupButton::Style;

    // The reward flash lies under everything of the bar, over the whole screen.
    imgFade = add<UINode>("Flash");
    imgFade->stretch();
    imgFade->blocksRaycasts = false;
    imgDiamondEffectBackgroud = imgFade->add<Image>("Background", Color(0, 0, 0, 0.9f));
    imgDiamondEffectBackgroud->stretch();
    imgDiamondEffectBackgroud->raycastTarget = false;
    imgGlow = imgFade->add<Image>("Glow");
    imgGlow->mesh = pictures::Rays(18);
    imgGlow->place({0.5f, 0.5f}, {0, 40}, {1300, 1300});
    imgGlow->raycastTarget = false;
    imgShadow = imgFade->add<Image>("Shadow");
    imgShadow->mesh = shapes::glow(0.5f, 40);
    imgShadow->place({0.5f, 0.5f}, {0, 40}, {900, 900});
    imgShadow->raycastTarget = false;
    hammer = imgFade->add<Image>("Hammer");
    hammer->mesh = pictures::Hammer();
    // A gain shown alone lands where the rays start; beside diamonds it moves aside.
    hammer->place({0.5f, 0.5f}, {0, 40}, {280, 280});
    hammer->raycastTarget = false;
    spanner = imgFade->add<Image>("Spanner");
    spanner->mesh = pictures::Spanner();
    spanner->place({0.5f, 0.5f}, {0, 40}, {280, 280});
    spanner->raycastTarget = false;
    hammerVolumeText = AddLabel(*hammer, "Amount", "", 72);
    hammerVolumeText->place({0.5f, 0}, {0, -40}, {280, 90});
    spannerVolumeText = AddLabel(*spanner, "Amount", "", 72);
    spannerVolumeText->place({0.5f, 0}, {0, -40}, {280, 90});

    auto* safe = add<SafeArea>();
    top = safe->add<UINode>("Top");
    top->anchorMin = {0, 1};
    top->anchorMax = {1, 1};
    top->pivot = {0.5f, 1};
    top->sizeDelta = {0, kStripHeight};
    strip = top->add<Image>("Strip");
    strip->stretch();
    strip->raycastTarget = false;

    // Pause, at the left; a popup turns it into a close button.
    rtPauseButton = top->add<UINode>("PauseSlot");
    rtPauseButton->place({0, 1}, {92, -88}, {120, 120});
    ButtonPause =
        AddButton(*rtPauseButton, "OnPauseClicked", Style::Round, "", icons::Pause, {112, 112});
    ButtonPause->place({0.5f, 0.5f}, {0, 0}, {112, 112});
    ButtonPause->addListener([this] { OnPauseClicked(); });
    noticePause = ButtonPause->add<Badge>("Notice");
    noticePause->place({1, 1}, {-10, -10}, {40, 40});
    noticePause->SetDot(false);

    // The promotion of the new game, beside the pause button.
    promoSlot = top->add<UINode>("Promo");
    promoSlot->place({0, 1}, {226, -88}, {112, 112});
    promoFrame = promoSlot->add<Image>("Frame");
    promoFrame->stretch();
    promoFrame->cornerRadius = 30;
    promoFrame->raycastTarget = false;
    promoHolder = promoSlot->add<UINode>("Holder");
    promoHolder->stretch(6, 6, 6, 6);
    promoBadge = promoSlot->add<Image>("New");
    promoBadge->place({0.5f, 0}, {0, -6}, {76, 30});
    promoBadge->cornerRadius = 15;
    promoBadge->raycastTarget = false;
    auto* newText = AddLabel(*promoBadge, "Text", "NEW", 22);
    newText->stretch();
    promoSlot->groupAlpha = 0;
    promoSlot->blocksRaycasts = false;

    // Score and best, in the middle.
    ScorePartCanvasGroup = top->add<UINode>("ScorePart");
    ScorePartCanvasGroup->stretch();
    ScorePartCanvasGroup->blocksRaycasts = false;
    crownScore = ScorePartCanvasGroup->add<Icon>("CrownScore", icons::Crown);
    crownScore->place({0.5f, 1}, {0, -24}, {52, 52});
    crownScore->setLocalScale(0.f);
    scoreText = AddLabel(*ScorePartCanvasGroup, "Score", "0", 84);
    scoreText->place({0.5f, 1}, {0, -88}, {560, 90});
    crownBest = ScorePartCanvasGroup->add<Icon>("CrownBest", icons::Crown);
    crownBest->place({0.5f, 1}, {-96, -148}, {38, 38});
    bestText = AddLabel(*ScorePartCanvasGroup, "Best", "0", 40);
    bestText->align = TextAlign::Left;
    bestText->place({0.5f, 1}, {120, -148}, {400, 50});
    // Left of the best line, clear of the promotion beside the pause button.
    modeText =
        AddLabel(*ScorePartCanvasGroup, "Mode", popup_look::WithIcon(icons::Timer, "TIME"), 32);
    modeText->place({0.5f, 1}, {-215, -150}, {130, 44});
    modeText->setActive(false);

    // The diamond counter with its shop tab, and the free diamonds under it.
    // Sliding elements sit at the middle of a slot of their own.
    auto* shopSlot = top->add<UINode>("ShopSlot");
    // Wide enough that four digits keep clear of the "+" disc.
    shopSlot->place({1, 1}, {-194, -70}, {320, 88});
    shopDiamondButton =
        AddButton(*shopSlot, "OnShopDiamondClicked", Style::Secondary, "", 0, {320, 88});
    shopDiamondButton->place({0.5f, 0.5f}, {0, 0}, {320, 88});
    shopDiamondButton->clickPunch = 0.05f;
    shopDiamondButton->addListener([this] { OnShopDiamondClicked(); });
    txtDiamondValue = shopDiamondButton->add<Counter>("Diamonds", icons::Diamond);
    txtDiamondValue->place({0, 0.5f}, {124, 0}, {216, 64});
    txtDiamondValue->layout();
    txtDiamondValue->number->fontPx = 50;
    shopDiamonPlus = shopDiamondButton->add<Image>("Plus");
    shopDiamonPlus->place({1, 0.5f}, {-44, 0}, {64, 64});
    shopDiamonPlus->cornerRadius = 32;
    shopDiamonPlus->raycastTarget = false;
    auto* plus = shopDiamonPlus->add<Icon>("Icon", icons::Plus);
    plus->stretch(8, 8, 8, 8);
    diamondVolumeText = AddLabel(*top, "DiamondVolume", "", 52);
    diamondVolumeText->align = TextAlign::Right;
    diamondVolumeText->place({1, 1}, {-440, -70}, {200, 70});
    diamondVolumeText->setActive(false);
    freeDiamond =
        AddButton(*top, "OnFreeDiamondClicked", Style::Secondary,
                  engine::Concat("+", Constant::VIDEO_DIAMOND, " ", icons::glyph(icons::Diamond)),
                  0, {220, 64});
    freeDiamond->place({1, 1}, {-180, -146}, {220, 64});
    freeDiamond->addListener([this] { OnFreeDiamondClicked(); });
    freeDiamond->label->anchoredPosition = {26, 0};
    freeDiamond->label->fontPx = 34;
    auto* badge = freeDiamond->add<Image>("Video");
    badge->mesh = pictures::VideoBadge();
    badge->place({0, 0.5f}, {36, 0}, {52, 52});
    badge->raycastTarget = false;
    freeDiamond->SetAvailable(false);

    hammerOriginPos = hammer->anchoredPosition;
    hammerOriginSizeDelta = hammer->sizeDelta;
    spannerOriginPos = spanner->anchoredPosition;
    spannerOriginSizeDelta = spanner->sizeDelta;
    imgFade->groupAlpha = 0;
    imgShadow->color.a = 1;
    imgFade->setActive(false);
    hammer->setActive(false);
    spanner->setActive(false);
}

void GameBarController::onStart() {
    ShowScorePart();
    RefreshDiamondCounter();
    // The counter is filled before this choice, so it is right when the shop button appears,
    // whether now or in FinishTutorial.
    if (!GameData::IsFinishTutorial()) {
        // The tutorial owns the screen: no pause and no shop until it ends.
        rtPauseButton->setActive(false);
        ButtonPause->interactable = false;
        shopDiamondButton->setActive(false);
        freeDiamond->setActive(false);
    } else {
        Show(*shopDiamondButton, eDirection::Left, 1.f / 6);
    }
}

void GameBarController::onUpdate() {
    const bool video = core::hook<IAds>().IsRewardedVideoAvailable();
    if (freeDiamond->available() != video) freeDiamond->SetAvailable(video);
    refreshPromo();
    const GameManager* gm = GameManager::TryInstance();
    const bool time = gm && gm->gameMode == Gamemode::Time;
    if (modeText->activeSelf() != time) modeText->setActive(time);
}

void GameBarController::refreshPromo() {
    // The slot stays active, so the new-game button in it keeps its retries running.
    const bool show = canShowPromo && GameData::IsFinishTutorial();
    // Runs every frame, so without this test the fade would be killed and begun again each time
    // and never finish.
    if (show == promoShown_) return;
    promoShown_ = show;
    // Touches switch at once, while the picture takes a quarter of a second to fade.
    promoSlot->blocksRaycasts = show;
    killTweens(*promoSlot);
    DOGroupFade(*promoSlot, show ? 1.f : 0.f, 0.25f).SetUpdate(true);
}

UINode* GameBarController::diamond() const {
    return txtDiamondValue->icon;
}

// What the counter should read: the wallet less the diamonds still in flight. With 100 in the
// wallet, payouts of 20 and 30 make it 150 with 50 pending, so the counter stays at 100; it goes
// to 120 when the first lands and to 150 when the second does.
double GameBarController::counterTarget() const {
    return GameData::GetDiamond() - pending_;
}

// ---------------------------------------------------------------- slides

void GameBarController::Show(UINode& rect, eDirection direction, float delay) {
    rect.setActive(true);
    rect.setLocalScale(1.f);
    // Ends a Hide that is still under way, which would otherwise keep moving the element and
    // switch it off when done.
    killTweens(rect);
    const Vec2 home{0.5f, 0.5f};
    rect.anchorMin = rect.anchorMax = home + slideOffset(direction, 0.5f);
    anchorPoint(rect, home, direction == eDirection::Top ? 0.45f : 0.25f)
        .SetEase(Ease::OutBack)
        .SetUpdate(true)
        .SetDelay(delay);
}

void GameBarController::Hide(UINode& rect, eDirection direction, float delay) {
    killTweens(rect);
    const Vec2 home{0.5f, 0.5f};
    // Hiding starts from home even if a Show was cut short, so the way out always has its full
    // length.
    rect.anchorMin = rect.anchorMax = home;
    UINode* r = &rect;
    anchorPoint(rect, home + slideOffset(direction, 1.f),
                direction == eDirection::Top ? 0.37f : 0.25f)
        .SetEase(Ease::InBack)
        .SetUpdate(true)
        .SetDelay(delay)
        .OnComplete([r] { r->setActive(false); });
}

// ---------------------------------------------------------------- pause button

bool GameBarController::IsPauseButtonInteractable() {
    return ButtonPause->interactable;
}

void GameBarController::ShowPauseButton() {
    ButtonPause->interactable = true;
    // The slot is switched on as well as the button, because onStart turns the whole slot off
    // during the tutorial.
    rtPauseButton->setActive(true);
    Show(*ButtonPause, eDirection::Right, 0);
}

void GameBarController::HidePauseButton() {
    // Clicks stop at once, before the button has slid away. Only the button is deactivated at the
    // end; its slot stays on.
    ButtonPause->interactable = false;
    Hide(*ButtonPause, eDirection::Right, 0);
}

void GameBarController::UpdatePauseSprite(bool isClose) {
    // Over the start-from choice the button closes the choice, so it keeps its close look
    // when the last popup over the choice goes.
    StateManager* sm = StateManager::instance();
    // Only a request for the pause look is overridden; a request for the close look passes
    // unchanged.
    if (!isClose && sm && sm->stateGame && sm->stateGame->IsStartFromShowing()) isClose = true;
    isClose_ = isClose;
    ButtonPause->SetText("", isClose ? icons::Close : icons::Pause);
}

void GameBarController::OnPauseClicked() {
    StateManager* sm = StateManager::instance();
    if (!sm) return;
    // One click does one thing, in this order: close the last popup in the list, else close the
    // start-from choice, else pause the game.
    if (!sm->ShowingPopups().empty()) {
        // Over a popup this is that popup's own close, the one its card offers: two close
        // buttons on one screen must not do two different things.
        sm->ShowingPopups().back()->CloseByPlayer();
        return;
    }
    if (sm->stateGame->IsStartFromShowing()) {
        sm->stateGame->OnCloseClicked();
        return;
    }
    World& w = World::require();
    // Time stops before the game data is updated and the popup is asked for. The bar's own tweens
    // are set with SetUpdate(true) and the payout waits are realtime.
    w.time.timeScale = 0;
    if (auto* gm = GameManager::TryInstance()) gm->UpdateGameData(false);
    // Until the pause screen exists, nothing opens and the game goes on.
    if (!sm->LoadPopup("Pause")) w.time.timeScale = 1;
}

void GameBarController::OnShopDiamondClicked() {
    if (StateManager* sm = StateManager::instance()) sm->LoadPopup("ShopDiamond");
}

void GameBarController::OnFreeDiamondClicked() {
    // The answer comes after the video, so the callback captures nothing and looks the bar up
    // again. An unwatched video gives neither event nor reward.
    core::hook<IAds>().ShowRewardedVideo(
        [](bool watched) {
            if (!watched) return;
            TrackingManager::TrackEvent("ua_click_rv_diamond");
            if (GameBarController* bar = instance())
                bar->IncreaseDiamond(Constant::VIDEO_DIAMOND, false, true);
        },
        "freeDiamondGame");
}

void GameBarController::RefreshNoticePause() {
    noticePause->SetDot(false);
}
void GameBarController::RefreshNoticePauseAtGame() {
    noticePause->SetDot(false);
}

// Undoes what onStart switched off. The pause slot goes on before its button slides in, since a
// child of an inactive slot would not show; the free diamonds appear without a slide.
void GameBarController::FinishTutorial() {
    rtPauseButton->setActive(true);
    ButtonPause->interactable = true;
    Show(*ButtonPause, eDirection::Right, 1.f / 6);
    Show(*shopDiamondButton, eDirection::Left, 1.f / 6);
    freeDiamond->setActive(true);
}

// ---------------------------------------------------------------- score part

void GameBarController::ShowScorePartCanvasGroup() {
    // Fades the group alone, apart from the alpha of each text and crown, which ShowScorePart
    // drives. Neither this nor its counterpart switches the group on or off.
    killTweens(*ScorePartCanvasGroup);
    DOGroupFade(*ScorePartCanvasGroup, 1, 0.2f).SetUpdate(true);
}

void GameBarController::HideScorePartCanvasGroup() {
    killTweens(*ScorePartCanvasGroup);
    DOGroupFade(*ScorePartCanvasGroup, 0, 0.2f).SetUpdate(true);
}

void GameBarController::ShowScorePart() {
    // The score fades in a moment after the best.
    for (auto [text, delay] : {std::pair{scoreText, 0.2f}, std::pair{bestText, 0.f}}) {
        text->setActive(true);
        // Made transparent now, as the fade may start later and the score would otherwise be
        // visible during its delay.
        text->color.a = 0;
        DOFade(*text, 1, 0.25f).SetDelay(delay).SetUpdate(true);
    }
    for (UINode* n : {static_cast<UINode*>(crownBest), static_cast<UINode*>(crownScore)})
        n->setActive(true);
    for (Icon* c : {crownBest, crownScore}) {
        c->color.a = 0;
        auto& t = tweensFor(*c).add(tweenKey(*c), 0.25f);
        // Writes alpha only, while tintCrown writes colour and keeps alpha, so both can run on one
        // crown at the same time.
        t.apply = [c](float e) { c->color.a = e; };
        t.SetUpdate(true);
    }
    // Comes last because the lines above switch the best text and both crowns on; with no high
    // score yet this turns them off again.
    CheckVisibleHighScore();
}

void GameBarController::SetScoreText(const std::string& text) {
    scoreText->text = text;
}

void GameBarController::SetBestText(const std::string& text) {
    bestText->text = text;
}

void GameBarController::tintCrown(Icon& crown, Color to, float duration) {
    Icon* c = &crown;
    auto from = std::make_shared<Color>(crown.color);
    auto& t = tweensFor(crown).add(tweenKey(crown), duration);
    t.onBegin = [c, from] { *from = c->color; };
    // Takes the crown's alpha as it is at this step, so a fade running alongside is not
    // overwritten.
    t.apply = [c, from, to](float e) { c->color = lerp(*from, to, e).withAlpha(c->color.a); };
    t.SetUpdate(true);
}

void GameBarController::OnBeatTheBest(bool isRestore) {
    StartCoroutine(C_BeatTheBest(isRestore));
}

Task GameBarController::C_BeatTheBest(bool isRestore) {
    // This wait follows game time, unlike the realtime waits of the payouts. The skin is read
    // after it, so the colours are those in force when the crown appears.
    co_await Wait{0.2f};
    const SkinProperty& s = SkinManager::instance().CurrentSkinProperty();
    crownScore->setActive(true);
    // A restored game goes straight to the final look, without tint or pop.
    if (isRestore) {
        crownBest->color = s.gBBestText.withAlpha(crownBest->color.a);
        crownScore->setLocalScale(1.f);
        co_return;
    }
    tintCrown(*crownBest, s.gBBestText, 0.3f);
    // The crown pops onto the score: big, a little small, then settled.
    World* w = world();
    // The pop has a key of its own, so all three stages can be cancelled together without touching
    // the crown's tint or fade.
    w->tweens.kill(&crownSequence_);
    crownScore->setLocalScale(0.f);
    Icon* c = crownScore;
    const float stops[] = {2.f, 0.8f, 1.f};
    const float times[] = {0.2f, 0.1f, 0.1f};
    float delay = 0;
    // The stages follow one another through their delays of 0, 0.2 and 0.3 seconds, and the last
    // ends at 0.4. Each reads its start scale in onBegin, so the second goes from 2 to 0.8 and the
    // third from 0.8 to 1.
    for (int i = 0; i < 3; ++i) {
        auto from = std::make_shared<float>(0.f);
        Tween& t = w->tweens.add(&crownSequence_, times[i]);
        const float to = stops[i];
        t.onBegin = [c, from] { *from = c->localScale().x; };
        t.apply = [c, from, to](float e) { c->setLocalScale(lerp(*from, to, e)); };
        t.SetDelay(delay).SetUpdate(true);
        delay += times[i];
    }
}

void GameBarController::OnReplay() {
    crownBest->color = normal.withAlpha(crownBest->color.a);
    // The pop must be cancelled before the scale is cleared, or its remaining stages would enlarge
    // the crown again.
    world()->tweens.kill(&crownSequence_);
    crownScore->setLocalScale(0.f);
}

// Swaps the accents: the score's crown takes the dimmed colour at full size and the best's crown
// the bright one. Best text and crown are switched on even if CheckVisibleHighScore had hidden
// them.
void GameBarController::OnPause() {
    const SkinProperty& s = SkinManager::instance().CurrentSkinProperty();
    crownScore->color = normal.withAlpha(crownScore->color.a);
    crownScore->setLocalScale(1.f);
    crownScore->setActive(true);
    crownBest->color = s.gBBestText.withAlpha(crownBest->color.a);
    bestText->setActive(true);
    crownBest->setActive(true);
}

void GameBarController::HideCrownScore() {
    Icon* c = crownScore;
    // Otherwise the pop and the shrinking tween would both write the crown's scale. The crown is
    // off once it has shrunk, and C_BeatTheBest switches it on again.
    world()->tweens.kill(&crownSequence_);
    Tween& t = DOScale(*crownScore, 0.f, 1.f / 12);
    t.SetUpdate(true).OnComplete([c] { c->setActive(false); });
    crownBest->color = normal.withAlpha(crownBest->color.a);
}

void GameBarController::CheckVisibleHighScore() {
    // A high score of 0 means there is no best to show, so the text and both crowns go together.
    const bool any = GameData::GetHighScore() != 0;
    bestText->setActive(any);
    crownBest->setActive(any);
    crownScore->setActive(any);
}

// ---------------------------------------------------------------- rewards and charges

void GameBarController::showAmount(Label& text, int amount, bool fadeOut) {
    text.setActive(true);
    text.text = engine::Concat("+", amount);
    // Also drops the fade-out of an earlier amount, whose completion would switch the label off
    // under the new one.
    killTweens(text);
    text.color.a = 0;
    DOFade(text, 1, 0.3f).SetUpdate(true);
    if (!fadeOut) return;
    Label* l = &text;
    // Starts after the 0.3 second fade-in is over, so the two never write alpha together; the
    // label is gone at 1.2 seconds. Without fadeOut it stays up.
    DOFade(text, 0, 0.3f).SetDelay(0.9f).SetUpdate(true).OnComplete([l] { l->setActive(false); });
}

void GameBarController::IncreaseDiamond(int volume, bool isLessThanNormal, bool playSound) {
    if (volume <= 0) return;
    showAmount(*diamondVolumeText, volume, true);
    // The gems fly to the counter's icon, so the button that carries it has to be on, even where
    // the tutorial had hidden it.
    shopDiamondButton->setActive(true);
    core::hook<IGemEffects>().DoAnimGem(diamond(), isLessThanNormal);
    // The wallet first: leaving the game during the animation keeps the reward.
    GameData::IncreaseDiamond(volume);
    // Rises by the same amount as the wallet, which leaves counterTarget unchanged until
    // C_CountPayout lets the diamonds in.
    pending_ += volume;
    DoAnimIncreaseDiamond(playSound);
    StartCoroutine(C_CountPayout(volume, isLessThanNormal));
}

Task GameBarController::C_CountPayout(int volume, bool isLessThanNormal) {
    // Counts payouts that overlap, so that one ending early does not resume play while another is
    // still running.
    ++payouts_;
    core::hook<IPlayControl>().SetPause(true);
    // Together the two waits give the pictures one second of real time, which the pause set above
    // does not stretch.
    co_await WaitRealtime{0.1f};
    co_await WaitRealtime{0.9f};
    // The pictures arrive now: this payout's diamonds join the counter. A later payout still
    // in the air is left out, so the number never runs ahead of its pictures.
    pending_ -= volume;
    // The count takes 0.05 seconds for each gem of the burst, so 10 gems give half a second.
    const float d = 0.05f * core::hook<IGemEffects>().BurstCount(isLessThanNormal);
    txtDiamondValue->CountTo(counterTarget(), d);
    if (d > 0) co_await WaitRealtime{d};
    --payouts_;
    StateManager* sm = StateManager::instance();
    // Play resumes only with the last payout and with no popup open; with one open, the pause is
    // left as it is.
    if (payouts_ == 0 && (!sm || sm->ShowingPopups().empty()))
        core::hook<IPlayControl>().SetPause(false);
}

void GameBarController::DecreaseDiamond(int volume) {
    if (volume <= 0) return;
    GameData::IncreaseDiamond(-volume);
    // The wallet has already gone down, and diamonds in flight stay left out, so spending during a
    // payout does not reveal them early.
    txtDiamondValue->CountTo(counterTarget(), 0.4f);
}

void GameBarController::RefreshDiamondCounter() {
    // Sets the number at once, without counting, and still leaves out what is in flight.
    txtDiamondValue->SetValue(counterTarget());
}

void GameBarController::FlyCollectedDiamond(Vec3 worldPosition) {
    // Holds one diamond back from the counter until its picture lands. The wallet is not changed
    // here, so the diamond has to be credited elsewhere for the number to rise.
    ++pending_;
    core::hook<IGemEffects>().DoAnimSingleGem(worldPosition, diamond(), [] {
        GameBarController* bar = instance();
        if (!bar) return;
        // The floor of 0 keeps a landing from making the pending amount negative, which would put
        // the counter above the wallet.
        bar->pending_ = std::max(0, bar->pending_ - 1);
        bar->txtDiamondValue->CountTo(bar->counterTarget(), 0.15f);
    });
}

void GameBarController::showBooster(Image& picture, Label& text, Vec2 origin, int amount,
                                    bool withOffset, float offsetX) {
    showAmount(text, amount, true);
    killTweens(picture);
    picture.setActive(true);
    picture.setLocalScale(1.f);
    // The offset moves the picture outwards and down, making room in the middle: the hammer goes
    // from (-200, -260) to (-700, -560), the spanner from (200, -260) to (700, -560).
    picture.anchoredPosition = origin + (withOffset ? Vec2{offsetX, -300} : Vec2{0, 0});
}

void GameBarController::IncreaseHammer(int amount, bool withOffset) {
    if (amount <= 0) return;
    if (!withOffset) DoAnimIncreaseDiamond(true);
    showBooster(*hammer, *hammerVolumeText, hammerOriginPos, amount, withOffset, -280);
    hammer->sizeDelta = hammerOriginSizeDelta;
    GameData::AddFreeHammer(amount);
    if (StateManager* sm = StateManager::instance()) sm->stateGame->RefreshBoosters();
}

void GameBarController::IncreaseSpanner(int amount, bool withOffset) {
    if (amount <= 0) return;
    if (!withOffset) DoAnimIncreaseDiamond(true);
    showBooster(*spanner, *spannerVolumeText, spannerOriginPos, amount, withOffset, 280);
    spanner->sizeDelta = spannerOriginSizeDelta;
    GameData::AddFreeSpanner(amount);
    if (StateManager* sm = StateManager::instance()) sm->stateGame->RefreshBoosters();
}

// Only the show of a reward: neither the wallet nor pending_ changes. The amount and the flash
// both stay on screen, as their closing halves are left out.
void GameBarController::IncreaseDiamondStepOne(int volume, bool isLessThanNormal) {
    AudioSystem::playEffect("Sound -003");
    showAmount(*diamondVolumeText, volume, false);
    shopDiamondButton->setActive(true);
    core::hook<IGemEffects>().DoAnimGemStepOne(diamond(), isLessThanNormal);
    DoAnimIncreaseDiamond(false, true);
    // Leaves glow and shadow without the backdrop. The end of the next full flash switches the
    // backdrop on again.
    imgDiamondEffectBackgroud->setActive(false);
}

void GameBarController::DoAnimIncreaseDiamond(bool isSound, bool firstStageOnly) {
    if (isSound) AudioSystem::playEffect("BuyDiamond");
    // A flash that starts during another one takes over: the old completion is dropped too, so it
    // cannot hide the pictures of the new reward.
    for (UINode* n : {imgFade, static_cast<UINode*>(imgGlow), static_cast<UINode*>(imgShadow)})
        killTweens(*n);
    if (imgDiamondEffectBackgroud->activeSelf()) imgDiamondEffectBackgroud->color.a = 0.9f;
    imgFade->setActive(true);
    imgFade->groupAlpha = 0;
    imgShadow->color.a = 0;
    DOGroupFade(*imgFade, 0.9f, 0.15f).SetUpdate(true);
    DOScale(*imgGlow, 1, 0.15f).SetDelay(0.15f).SetUpdate(true);
    DOFade(*imgShadow, 1, 0.3f).SetDelay(0.3f).SetUpdate(true);
    // The opening half is complete at 0.6 seconds: group in by 0.15, glow by 0.3, shadow by 0.6.
    // Stopping here leaves all of it showing.
    if (firstStageOnly) return;
    DOFade(*imgShadow, 0, 0.3f).SetDelay(0.85f).SetUpdate(true);
    DOScale(*imgGlow, 0, 0.3f).SetDelay(1.1f).SetUpdate(true);
    // Ends at 1.4 seconds, together with the glow's shrinking. Only then are the pictures switched
    // off, ready for the next reward.
    DOGroupFade(*imgFade, 0, 0.15f).SetDelay(1.25f).SetUpdate(true).OnComplete([this] {
        hammer->setActive(false);
        spanner->setActive(false);
        imgFade->setActive(false);
        imgDiamondEffectBackgroud->setActive(true);
    });
}

void GameBarController::ShowDiamondShopPlusPanel() {
    shopDiamonPlus->setActive(true);
    // Cancels a hide in progress, whose completion would switch the plus off again.
    killTweens(*shopDiamonPlus);
    DOGroupFade(*shopDiamonPlus, 1, 0.25f).SetUpdate(true);
    shopDiamondButton->interactable = true;
}

void GameBarController::HideDiamondShopPlusPanel() {
    killTweens(*shopDiamonPlus);
    Image* p = shopDiamonPlus;
    DOGroupFade(*shopDiamonPlus, 0, 0.25f).SetUpdate(true).OnComplete([p] { p->setActive(false); });
    // The button stops taking clicks at once, while the plus is still fading.
    shopDiamondButton->interactable = false;
}

// ---------------------------------------------------------------- theme

void GameBarController::UpdateTheme() {
    const SkinProperty& s = SkinManager::instance().CurrentSkinProperty();
    const PopupPalette p = PopupPalette::Current();
    strip->color = s.gBTopAndBot.withAlpha(0.55f);
    // Opaque, so the close reads the same over a dimmed screen as over the bar.
    ButtonPause->color = popup_look::Over(s.gBModeAndPause.withAlpha(0.16f),
                                          popup_look::Over(strip->color, s.bgColor));
    ButtonPause->label->color =
        popup_look::Readable(s.gBModeAndPause, ButtonPause->color, popup_look::ICON_CONTRAST);
    scoreText->color = s.gBScoreText.withAlpha(scoreText->color.a);
    bestText->color = s.gBBestText.withAlpha(bestText->color.a);
    modeText->color = s.gBModeAndPause.withAlpha(modeText->color.a);
    normal = lerp(s.gBBestText, s.bgColor, 0.55f);
    const GameManager* gm = GameManager::TryInstance();
    const bool beating = gm && gm->play.score >= GameData::GetHighScore() && gm->play.score > 0;
    crownBest->color = (beating ? s.gBBestText : normal).withAlpha(crownBest->color.a);
    crownScore->color = s.gBBestText.withAlpha(crownScore->color.a);
    // The counter reads on its own tab: the tab takes the skin's tab colour, its text the
    // score colour so it stays legible on every tab.
    shopDiamondButton->color = s.gBDiamonTab;
    shopDiamondButton->label->color = s.gBScoreText;
    txtDiamondValue->number->color = s.gBScoreText;
    txtDiamondValue->icon->color = p.diamond;
    shopDiamonPlus->color = s.gBDiamonPlus;
    static_cast<Icon*>(shopDiamonPlus->child("Icon"))->color = s.cMClassicText;
    freeDiamond->color = s.gBModeAndPause.withAlpha(0.16f);
    promoFrame->color = s.gBModeAndPause.withAlpha(0.16f);
    promoBadge->color = p.badge;
    static_cast<Label*>(promoBadge->child("Text"))->color = Color::white();
    freeDiamond->label->color = s.gBScoreText;
    diamondVolumeText->color = p.diamond.withAlpha(diamondVolumeText->color.a);
    for (Label* l : {hammerVolumeText, spannerVolumeText})
        l->color = s.gBScoreText.withAlpha(l->color.a);
    imgDiamondEffectBackgroud->color = s.gBThemeBg.withAlpha(imgDiamondEffectBackgroud->color.a);
    imgGlow->color = s.gBThemeAnim01.withAlpha(0.55f);
    imgShadow->color = s.gBThemeAnim02.withAlpha(imgShadow->color.a);
}
