#include "screens/ScreenCommands.h"

#include "core/Hook.h"
#include "core/IGemEffects.h"
#include "engine/render/RichText.h"
#include "framework/Echo.h"
#include "screens/GameBarController.h"
#include "screens/StateManager.h"

bool runScreenCommand(const std::vector<std::string>& words, std::string& error) {
    error.clear();
    if (words.empty()) return false;
    const std::string& command = words[0];
    if (command != "popup" && command != "close" && command != "closeall") return false;
    StateManager* manager = StateManager::instance();
    if (!manager) {
        error = "no screen manager";
        return true;
    }
    if (command == "popup") {
        if (words.size() != 2) {
            error = "usage: popup NAME";
            return true;
        }
        if (!manager->FindPopup(words[1])) {
            error = "no popup named '" + echoText(words[1]) + "'";
            return true;
        }
        manager->LoadPopup(words[1]);
        return true;
    }
    if (words.size() != 1) {
        error = "usage: " + command;
        return true;
    }
    if (manager->ShowingPopups().empty()) {
        error = "no popup is showing";
        return true;
    }
    if (command == "close")
        manager->ExitPopUp();
    else
        manager->ExitPopUpAll();
    return true;
}

void addScreenDump(nlohmann::json& dump) {
    auto names = nlohmann::json::array();
    if (StateManager* manager = StateManager::instance())
        for (const GameState* p : manager->ShowingPopups()) names.push_back(p->name());
    dump["popups"] = names;
    if (GameBarController* bar = GameBarController::instance())
        dump["bar"] = {{"score", engine::richtext::plain(bar->scoreText->text)},
                       {"best", engine::richtext::plain(bar->bestText->text)},
                       {"diamonds", static_cast<long long>(bar->txtDiamondValue->value())},
                       {"pauseIsClose", bar->IsPauseClose()}};
    dump["flights"] = core::hook<IGemEffects>().FlightsInProgress();
}

bool screensAtRest() {
    StateManager* manager = StateManager::instance();
    return !manager || manager->IsAtRest();
}
