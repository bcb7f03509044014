#include "social/ButtonMoreGames.h"

#include "analytics/RemoteConfigManager.h"
#include "engine/Log.h"
#include "framework/ExtensionMethods.h"
#include "framework/GameConfig.h"
#include "platform/Network.h"
#include "screens/GameBarController.h"
#include "screens/OutsideLinks.h"
#include "services/PromoIcons.h"

using namespace engine;

namespace social {

namespace {
std::string storeHost() {
    // The callers append a path that begins with "/", so "shop//" must become "shop" or the joined
    // address would carry doubled slashes.
    std::string host = GameConfig::current().text("store.host");
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}
}  // namespace

std::string StoreAppAddress(const std::string& appId) {
    return storeHost() + "/store/apps/details?id=" + ExtensionMethods::UrlEscape(appId);
}

std::string StorePublisherAddress() {
    const std::string publisher = GameConfig::current().text("store.publisher");
    return storeHost() +
           "/store/search?q=" + ExtensionMethods::UrlEscape("pub:\"" + publisher + "\"");
}

std::string PromoEntryTitle(const std::string& entry) {
    const auto first = entry.find('&');
    // Without a first "&" the search must stop here: npos + 1 wraps to 0 and would start again at
    // the beginning.
    const auto second = first == std::string::npos ? first : entry.find('&', first + 1);
    if (second == std::string::npos) return "";
    // For "i&p&Name&x" the separators are at 1, 3 and 8, so 4 characters from position 4 give
    // "Name". With no third "&" the count becomes huge and substr cuts it at the end of the text.
    return entry.substr(second + 1, entry.find('&', second + 1) - second - 1);
}

// ---------------------------------------------------------------- ButtonMoreGames

ButtonMoreGames::ButtonMoreGames(std::string name, Vec2 size, PopupButton::Style style)
    : UINode(std::move(name)) {
    sizeDelta = size;
    button = popup_look::AddButton(*this, "ShowGame", style, "", 0, size);
    button->stretch();
    button->clickPunch = 0.05f;
    button->addListener([this] { ShowGame(); });
    wwwImage = button->add<WWWImage>();
    wwwImage->stretch();
}

bool ButtonMoreGames::LoadData(const std::string& data) {
    if (data.empty() || !platform::hasInternet()) return false;
    std::string icon, id;
    // The members change only after the entry has parsed, so a rejected entry leaves the earlier
    // id and title in force.
    if (!services::parsePromoEntry(data, icon, id)) return false;
    appID = id;
    title = PromoEntryTitle(data);
    wwwImage->url = icon;
    wwwImage->LoadUrl();
    return true;
}

void ButtonMoreGames::ShowGame() {
    if (appID.empty()) return;  // no entry was accepted: nothing to show
    outside_links::Open(StoreAppAddress(appID));
}

// ---------------------------------------------------------------- ButtonShowNewGame

ButtonShowNewGame::ButtonShowNewGame()
    : ButtonMoreGames("NewGame", {100, 100}, PopupButton::Style::Bare) {
    wwwImage->image->cornerRadius = 24;
}

void ButtonShowNewGame::onCreated() {
    // Set before the coroutine starts, so the first icon cannot arrive unnoticed. The bar is
    // looked up on arrival because it may not exist.
    wwwImage->delegateImageLoaded = [] {
        if (GameBarController* bar = GameBarController::instance()) bar->canShowPromo = true;
    };
    StartCoroutine(C_LoadNewGame());
}

Task ButtonShowNewGame::C_LoadNewGame() {
    while (true) {
        // Read at the moment of use: the fetch may have brought a value since the last try.
        const bool accepted = LoadData(RemoteConfigManager::instance().newGame);
        co_await Wait{3.f};
        if (accepted) co_return;
    }
}

}  // namespace social
