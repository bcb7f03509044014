#include "screens/ScreenCommands.h"

#include "core/Hook.h"
#include "core/IGemEffects.h"
#include "engine/render/RichText.h"
#include "framework/Echo.h"
#include "screens/GameBarController.h"
#include "screens/OutsideLinks.h"
#include "screens/StateManager.h"

namespace {
// A close may open the next popup (giving up the continue offer shows the end screen, whose
// close goes home); far more closes than any such chain needs ends one that never stops.
constexpr int kMaxCloses = 32;

std::string noClose(const GameState& popup) {
    return "\"" + popup.name() + "\" has no close; tap one of its buttons";
}

// The player's close, pressed until no popup is left. A close that leaves the list as it was
// may have taken a first step (the pause screen drops its restart question first); a second
// one that does the same means the popup will not close now (a spinning wheel).
std::string closeAll(StateManager& manager) {
    int closed = 0;
    const GameState* stayed = nullptr;
    for (int i = 0; i < kMaxCloses; ++i) {
        if (manager.ShowingPopups().empty()) return std::string();
        const std::vector<GameState*> before = manager.ShowingPopups();
        GameState* top = before.back();
        if (!top->CloseByPlayer()) return closed ? std::string() : noClose(*top);
        if (manager.ShowingPopups() != before) {
            ++closed;
            stayed = nullptr;
        } else if (stayed == top) {
            return closed ? std::string() : "\"" + top->name() + "\" does not close now";
        } else {
            stayed = top;
        }
    }
    return manager.ShowingPopups().empty()
               ? std::string()
               : "popups kept opening after " + std::to_string(kMaxCloses) + " closes";
}
}  // namespace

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
    if (command == "closeall") {
        error = closeAll(*manager);
        return true;
    }
    GameState* top = manager->ShowingPopups().back();
    if (!top->CloseByPlayer()) error = noClose(*top);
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
    const std::string notice = outside_links::NoticeText();
    dump["notice"] = notice.empty() ? nlohmann::json() : nlohmann::json(notice);
}

bool screensAtRest() {
    StateManager* manager = StateManager::instance();
    return !manager || manager->IsAtRest();
}
