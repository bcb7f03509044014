#include "app/sim/GameControl.h"

#include <map>

#include "ads/AdsManager.h"
#include "engine/ui/Widgets.h"
#include "gameplay/Block.h"
#include "gameplay/GameManager.h"
#include "screens/ScreenCommands.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "services/LocalAdNetwork.h"

namespace app::sim {

bool gameOver(GameManager& gm) {
    return gm.GameState() == State::End;
}

bool atRest(GameManager& gm) {
    return !gm.IsBusy() && screensAtRest();
}

namespace {
// The button a player who declines every offer presses on each popup.
const char* declineButton(const std::string& popup) {
    static const std::map<std::string, const char*> buttons = {
        {"Home", "OnPlayClicked"},  {"RateUs", "Back"},          {"Continue", "OnNothanksClicked"},
        {"End", "OnReplayClicked"}, {"Compliment", "OnOKClick"}, {"DoubleChance", "Back"},
        {"Archivement", "Back"},
    };
    auto it = buttons.find(popup);
    return it == buttons.end() ? "OnCloseClicked" : it->second;
}

engine::Button* findButton(engine::Node& n, const std::string& name) {
    if (n.name() == name)
        if (auto* b = dynamic_cast<engine::Button*>(&n)) return b;
    for (auto& c : n.children())
        if (c->activeSelf())
            if (engine::Button* b = findButton(*c, name)) return b;
    return nullptr;
}
}  // namespace

void declinePopups(StateManager* sm) {
    if (!sm || sm->ShowingPopups().empty()) return;
    GameState* top = sm->ShowingPopups().back();
    // Home's play button is Classic's: a Time player goes on through the challenge's.
    const GameManager* gm = GameManager::TryInstance();
    const char* name = top->name() == "Home" && gm && gm->gameMode == Gamemode::Time
                           ? "OnChallengeUnlockClicked"
                           : declineButton(top->name());
    engine::Button* b = findButton(*top, name);
    if (b && b->effectivelyInteractable()) {
        auto listeners = b->clickListeners;  // a listener may rebuild the button's list
        for (auto& f : listeners) f();
    } else {
        sm->ExitPopUp();
    }
}

bool standIn(GameManager& gm) {
    // What a player's taps on screens the game does not have yet would do.
    switch (gm.GameState()) {
        case State::TouchToPlay:
            // A player who is offered bigger first blocks takes the free one, then taps.
            if (StateManager* sm = StateManager::instance();
                sm && sm->stateGame->IsStartFromShowing())
                sm->stateGame->OnCloseClicked();
            else if (!gm.IsBusy())
                gm.TapToPlay();
            return true;
        case State::Remove:
            gm.RemoveBlockAfterAchievement();
            return true;
        default:
            return false;
    }
}

bool closeAds() {
    // Headless worlds have no one to draw the ad; its close is the network's "watched".
    AFramework::Ads::AdsManager* ads = AFramework::Ads::AdsManager::existing();
    services::LocalAdNetwork* n = ads ? ads->LocalNetwork() : nullptr;
    if (!n || !n->showing() || n->showing()->unit != services::AdUnit::Interstitial) return false;
    return n->Watch();
}

void lapseOffers() {
    StateManager* sm = StateManager::instance();
    if (sm && sm->stateGame->PiggyOfferOpen()) sm->stateGame->HidePiggyBankFreeVideo(true);
}

void setMode(GameManager& gm, Gamemode mode) {
    if (gm.gameMode == mode) return;
    gm.SetMode(mode);
    gm.SwitchMode();
}

void startNextGame(GameManager& gm) {
    gm.Restart(0, 0);
}

}  // namespace app::sim
