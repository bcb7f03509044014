#include "screens/StateManager.h"

#include <algorithm>

#include "analytics/RemoteConfigManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameBar.h"
#include "core/IPlayControl.h"
#include "core/IPopupRequests.h"
#include "data/GameData.h"
#include "engine/Log.h"
#include "engine/NodeTweens.h"
#include "engine/World.h"
#include "engine/ui/Controls.h"
#include "screens/BoosterOverlay.h"
#include "screens/ScreenLinks.h"
#include "screens/StateContinue.h"
#include "screens/StateGame.h"
#include "screens/StateHome.h"
#include "screens/StatePause.h"
#include "skins/SkinManager.h"

namespace {
// The per-world slot that stands in for the class-level instance.
struct StateManagerSlot {
    StateManager* manager = nullptr;
};

IGameBar& bar() {
    return core::hook<IGameBar>();
}
IPlayControl& play() {
    return core::hook<IPlayControl>();
}

// What the board asks of the screens, answered by this world's manager.
class ScreenRequests : public IPopupRequests {
  public:
    explicit ScreenRequests(StateManager& sm) : sm_(sm) {}
    bool LoadPopup(const std::string& name) override { return sm_.LoadPopup(name); }
    void EnableShield() override { sm_.EnableShield(); }
    void DisableShield() override { sm_.DisableShield(); }
    void ResetAdBreakTime() override { sm_.ResetAdBreakTime(); }
    void CheckAndShowAdBreak() override { sm_.CheckAndShowAdBreak(); }
    bool CanShowRating() override { return sm_.CanShowRating(); }
    void ResetRatingTime() override { sm_.ResetRatingTime(); }
    bool CanShowInter() override { return sm_.CanShowInter(); }
    bool CanShowAdBreak() override { return sm_.CanShowAdBreak(); }
    double DurationFromAdBreak() override { return sm_.DurationFromAdBreak(); }
    bool IsInGame() override { return sm_.isInGame; }
    void AfterUseBooster() override { sm_.AfterUseBooster(); }
    bool CanShowContinue() override {
        auto* c = dynamic_cast<StateContinue*>(sm_.FindPopup("Continue"));
        return c && c->CheckAndUpdateCanShowContinue();
    }

  private:
    // A plain reference, so this object must not be used after the manager is gone. The manager's
    // destructor withdraws it from the hook for that reason.
    StateManager& sm_;
};
}  // namespace

// Null before Create has run and again after the manager is destroyed.
StateManager* StateManager::instance() {
    auto* slot = engine::Services::current().find<StateManagerSlot>();
    return slot ? slot->manager : nullptr;
}

// Can be called repeatedly: a world that already has a manager gets the same one back and nothing
// is built twice.
StateManager& StateManager::Create(engine::World& world) {
    auto& slot = world.services.get<StateManagerSlot>();
    if (slot.manager) return *slot.manager;
    engine::World::Scope scope(world);
    auto* manager = world.root().add<StateManager>();
    // The slot is filled before build runs, so screens that ask for the instance while they are
    // being built already find it.
    slot.manager = manager;
    manager->requests_ = std::make_shared<ScreenRequests>(*manager);
    core::provide<IPopupRequests>(manager->requests_);
    manager->build(world);
    return *manager;
}

StateManager::StateManager() : engine::Node("StateManager") {}

StateManager::~StateManager() {
    if (!world()) return;
    // Clears the slot only if it still points to this manager, so that destroying one never
    // unregisters another.
    if (auto* slot = world()->services.find<StateManagerSlot>(); slot && slot->manager == this)
        slot->manager = nullptr;
    if (requests_) core::withdraw<IPopupRequests>(requests_.get());
}

void StateManager::build(engine::World& world) {
    // The first frame's rating check may pass at once.
    durationFromRating = RemoteConfigManager::instance().ratingCooldownTime;

    screenCanvas_ = world.root().add<engine::Canvas>("Screens");
    screenCanvas_->sortingOrder = SCREENS_SORTING_ORDER;
    shieldCanvas_ = world.root().add<engine::Canvas>("ShieldCanvas");
    shieldCanvas_->sortingOrder = SHIELD_SORTING_ORDER;
    imgShield = shieldCanvas_->add<engine::Shield>("Shield");

    stateGame = screenCanvas_->add<StateGame>();
    states.push_back(stateGame);
    // Must come after the game screen is created, because the overlay is handed that screen's
    // booster and piggy-bank controls.
    world.root().add<BoosterOverlay>(
        stateGame->Booster01, stateGame->Booster02, screenCanvas_, &world.canvas(),
        std::vector<engine::UINode*>{stateGame->ButtonPiggy, stateGame->RectPiggyBankMovePart});
    for (GameState* s : states) {
        s->Init();
        s->setCanvasEnabled(false);
    }
    currentGameState = stateGame;
    stateGame->setActive(true);
    isInGame = true;
    stateGame->OnEnter(false);
    UpdateTheme();
    DisableShield();
}

void StateManager::onStart() {
    UpdateButtonPiggyBanks();
}

// Takes ownership: the node moves into the screen canvas, and the popup list keeps plain pointers
// to it. A null popup, the game screen's own name or a name already in use gives null, and the
// rejected popup is destroyed with its unique_ptr.
GameState* StateManager::AddPopup(std::unique_ptr<GameState> popup) {
    if (!popup) return nullptr;
    const std::string name = popup->name();
    if (name == defaultGameStateName || FindPopup(name)) {
        engine::logLine("A POP-UP NAMED " + name + " EXISTS ALREADY");
        return nullptr;
    }
    GameState* p = screenCanvas_->addChild(std::move(popup));
    // The shield lives on its own canvas, so a new popup never covers it.
    p->Init();
    p->setCanvasEnabled(false);
    p->UpdateTheme();
    popups.push_back(p);
    if (name == "Home") stateHome = p;
    if (name == "Pause") statePause = p;
    if (name == "End") stateEnd = p;
    if (name == "Continue") stateContinue = p;
    if (name == "Record") stateRecord = p;
    if (name == "DailyGoal") stateDailyGoal = p;
    return p;
}

GameState* StateManager::FindPopup(const std::string& name) const {
    for (GameState* p : popups)
        if (p->name() == name) return p;
    return nullptr;
}

std::string StateManager::CurrentPopupName() const {
    return showingPopups.empty() ? std::string() : showingPopups.back()->name();
}

std::string StateManager::CurrentStateName() const {
    return currentGameState ? currentGameState->name() : std::string(defaultGameStateName);
}

// Returns false before touching the shield or the pause state if the popup is already showing or
// unknown. After that it always opens, even over other popups.
bool StateManager::LoadPopup(const std::string& name) {
    for (GameState* p : showingPopups)
        if (p->name() == name) return false;
    GameState* popup = FindPopup(name);
    if (!popup) {
        engine::logLine("NO POP-UP NAMED " + name);
        return false;
    }
    UpdateButtonPiggyBanks();
    isBusy = true;
    EnableShield();
    popup->setActive(true);
    popup->setCanvasEnabled(true);
    popup->setAsLastSibling();
    // Joins the list before OnEnter, so a popup opened from inside that hook is appended after
    // this one and ends up on top. The pause button update also counts on the new entry being
    // there.
    showingPopups.push_back(popup);
    UpdatePauseButtonAfterAppend();
    popup->OnEnter(true);
    isInGame = false;
    play().SetPause(true);
    if (name != "Home") bar().UpdatePauseSprite(true);
    // Read anew because OnEnter may have changed the list.
    if (showingPopups.empty())
        bar().ShowScorePartCanvasGroup();
    else
        bar().HideScorePartCanvasGroup();
    StartCoroutine(C_ReleaseAfterOpen());
    return true;
}

// isBusy stays true from LoadPopup until here. ShowAdBreak reads it to tell whether an opening in
// progress will lower the shield.
engine::Task StateManager::C_ReleaseAfterOpen() {
    co_await engine::WaitRealtime{SHIELD_DURATION};
    isBusy = false;
    DisableShield();
}

void StateManager::ExitPopUp() {
    UpdateButtonPiggyBanks();
    UpdateNoticeBadges();
    if (showingPopups.empty()) {
        engine::logLine("NO CURRENT POP-UP");
        return;
    }
    EnableShield();
    const bool last = showingPopups.size() == 1;
    if (last) {
        stateGame->OnEnter(true);
        bar().UpdatePauseSprite(false);
        play().SetPause(false);
    }
    GameState* top = showingPopups.back();
    top->OnExit(true);
    UpdatePauseButtonBeforeRemove();
    if (last) isInGame = true;
    // Remove this very popup: its exit hook may have changed the list.
    if (auto it = std::find(showingPopups.rbegin(), showingPopups.rend(), top);
        it != showingPopups.rend())
        showingPopups.erase(std::next(it).base());
    StartCoroutine(C_AfterExit());
}

// The score part is decided after the wait, from the list as it then stands, so a popup opened in
// the meantime keeps it hidden.
engine::Task StateManager::C_AfterExit() {
    co_await engine::WaitRealtime{SHIELD_DURATION};
    if (showingPopups.empty())
        bar().ShowScorePartCanvasGroup();
    else
        bar().HideScorePartCanvasGroup();
    DisableShield();
}

void StateManager::ExitPopUpAll() {
    if (showingPopups.empty()) {
        engine::logLine("NO CURRENT POP-UP");
        return;
    }
    EnableShield();
    // A copy, because showingPopups stays filled until the coroutine ends. Until then LoadPopup
    // refuses these names as still showing.
    std::vector<GameState*> closing = showingPopups;
    GameState* top = closing.back();
    // The covered popups vanish at once without their OnExit; only the top one goes through its
    // exit.
    for (GameState* p : closing) {
        if (p == top) continue;
        p->setCanvasEnabled(false);
        p->isShowing = false;
    }
    top->OnExit(true);
    // The list is passed by value, so it lives in the coroutine across the wait after this method
    // has returned.
    StartCoroutine(C_AfterExitAll(top, std::move(closing)));
}

engine::Task StateManager::C_AfterExitAll(GameState* top, std::vector<GameState*> closing) {
    // Real time: on scaled time a paused game (time scale 0) would keep the shield up for good.
    co_await engine::WaitRealtime{SHIELD_DURATION};
    // Switched off only now, which leaves the top popup visible for its exit.
    top->setCanvasEnabled(false);
    // Only the popups that were closed; one opened meanwhile stays.
    std::erase_if(showingPopups, [&](GameState* p) {
        return std::find(closing.begin(), closing.end(), p) != closing.end();
    });
    // A popup opened during the wait keeps the game covered and paused; its own closing resumes
    // play.
    if (showingPopups.empty()) {
        stateGame->OnEnter(true);
        UncoverGame();
    }
    DisableShield();
}

void StateManager::UncoverGame() {
    // The same end state as closing the last popup one by one: the game plays again.
    isInGame = true;
    play().SetPause(false);
    bar().UpdatePauseSprite(false);
    if (!bar().IsPauseButtonInteractable()) bar().ShowPauseButton();
    bar().ShowScorePartCanvasGroup();
}

// Over a popup the one close is the popup's own on its card: the bar's button, which would
// be a second close beside it, stays hidden until the game shows again.
void StateManager::UpdatePauseButtonAfterAppend() {
    if (!showingPopups.empty() && bar().IsPauseButtonInteractable()) bar().HidePauseButton();
}

void StateManager::UpdatePauseButtonBeforeRemove() {
    if (showingPopups.size() == 1 && !bar().IsPauseButtonInteractable()) bar().ShowPauseButton();
}

void StateManager::EnableShield() {
    if (imgShield) imgShield->Raise();
}

void StateManager::DisableShield() {
    if (imgShield) imgShield->Lower();
}

bool StateManager::IsShieldEnabled() const {
    return imgShield && imgShield->raised();
}

void StateManager::HandleBackKey() {
    // Over a popup the back key is its close, as the close on its card is; a popup without
    // one (home, the ad break once its ad is asked for) stays.
    if (!showingPopups.empty()) {
        if (!isBusy) showingPopups.back()->CloseByPlayer();
        return;
    }
    if (currentGameState) currentGameState->OnKeyBack();
}

// Hidden popups are recoloured too, so they need no refresh when opened later; AddPopup does the
// same for those added after a theme change.
void StateManager::UpdateTheme() {
    for (GameState* s : states) s->UpdateTheme();
    for (GameState* p : popups) p->UpdateTheme();
    bar().UpdateTheme();
    play().UpdateTheme();
    if (world()) world()->camera.background = SkinManager::instance().CurrentSkinProperty().bgColor;
}

void StateManager::UpdateButtonPiggyBanks() {
    // A button may unregister itself while refreshing.
    auto buttons = piggyBankButtons_;
    for (IPiggyBankButton* b : buttons) b->UpdateProgress();
}

void StateManager::UpdateNoticeBadges() {
    if (auto* home = dynamic_cast<StateHome*>(FindPopup("Home"))) home->UpdateDailyQuestNoti();
    if (auto* pause = dynamic_cast<StatePause*>(FindPopup("Pause")); pause && pause->isShowing)
        pause->UpdateNotices();
}

// Null and buttons already registered are ignored, so a button is refreshed once per pass. The
// list does not own them: a button must be removed before it is destroyed.
void StateManager::AddPiggyBankButton(IPiggyBankButton* button) {
    if (button && std::find(piggyBankButtons_.begin(), piggyBankButtons_.end(), button) ==
                      piggyBankButtons_.end())
        piggyBankButtons_.push_back(button);
}

void StateManager::RemovePiggyBankButton(IPiggyBankButton* button) {
    std::erase(piggyBankButtons_, button);
}

void StateManager::onUpdate() {
    // Neither clock advances during the tutorial, so its length does not count towards an ad break
    // or a rating request.
    if (!play().IsTutorialFinished()) return;
    // Scaled time: the clocks stand still while the game is paused.
    const float dt = world()->time.deltaTime;
    durationFromAdBreak += dt;
    durationFromRating += dt;
}

// Reaching the cooldown exactly is enough here, which matters because build starts the clock at
// exactly that value. The ad break check needs strictly more than its cooldown.
bool StateManager::CanShowRating() const {
    return durationFromRating >= RemoteConfigManager::instance().ratingCooldownTime &&
           !GameData::isRated();
}

bool StateManager::CanShowAdBreak() const {
    return durationFromAdBreak > RemoteConfigManager::instance().adBreakCooldownTime &&
           !play().IsLongRest();
}

void StateManager::ResetAdBreakTime() {
    play().ResetPrepareToShow();
    durationFromAdBreak = 0;
}

void StateManager::AfterUseBooster() {
    play().ResetPrepareToShow();
    durationFromAdBreak =
        std::min<double>(durationFromAdBreak, RemoteConfigManager::instance().adBreakCooldownTime -
                                                  AD_BREAK_AFTER_BOOSTER);
}

bool StateManager::CanShowInter() const {
    return core::hook<IAds>().IsInterstitialAvailable();
}

void StateManager::ShowAdBreak() {
    // When the popup is refused, the shield is lowered here only if no other opening is in
    // progress; otherwise that opening's coroutine lowers it.
    EnableShield();
    // Without the popup opening nothing would ever release the shield.
    if (!LoadPopup("AdBreak") && !isBusy) DisableShield();
}

// Tests only that an ad is available. The cooldown is a separate question, answered by
// CanShowAdBreak.
void StateManager::CheckAndShowAdBreak() {
    if (CanShowInter()) ShowAdBreak();
}

// True only when nothing is moving: no coroutine of this manager is pending, such as a shield
// release, no panel or background is tweening, and the game screen's prompts are still.
bool StateManager::IsAtRest() const {
    if (world() && world()->scheduler.countOf(this) > 0) return false;
    auto moving = [](const GameState* s) {
        return engine::tweenCount(*s->moveablePanel) > 0 || engine::tweenCount(*s->background) > 0;
    };
    for (const GameState* s : states)
        if (moving(s)) return false;
    if (stateGame && stateGame->IsAnimating()) return false;
    for (const GameState* p : popups)
        if (moving(p)) return false;
    return true;
}
