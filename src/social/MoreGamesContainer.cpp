#include "social/MoreGamesContainer.h"

#include <cctype>
#include <sstream>

#include "engine/ui/IconFont.h"
#include "framework/GameConfig.h"
#include "platform/Network.h"
#include "screens/GameBarController.h"
#include "screens/OutsideLinks.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;
using Style = PopupButton::Style;

namespace social {

namespace {
constexpr Vec2 kTileSize{400, 440};
constexpr float kIconSide = 288;
constexpr float kIconRadius = 58;
constexpr Vec2 kCardSize{960, 1400};
constexpr Vec2 kOfflineCardSize{960, 780};
// Block colours of the skin for the pictures that stand in for missing icons.
constexpr int kTileColours[] = {5, 7, 3, 9};

// The first letter of a name (a whole UTF-8 sequence), in capitals where it is plain ASCII.
std::string initialOf(const std::string& name) {
    if (name.empty()) return icons::glyph(icons::Gamepad);
    // The unsigned cast matters twice: UTF-8 lead bytes compare as 0x80 and above, and toupper is
    // undefined for negative values.
    const auto lead = static_cast<unsigned char>(name[0]);
    if (lead < 0x80) return std::string(1, static_cast<char>(std::toupper(lead)));
    // The lead byte tells the length of the sequence: 0xC3 gives 2 bytes, 0xE3 gives 3 and 0xF0
    // gives 4. Taking fewer would leave a broken character.
    size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return name.substr(0, n);
}
}  // namespace

// Empty pieces are kept, so an entry's position still decides its tile: "a,,b" gives "a", "" and
// "b", and the second tile hides because LoadData refuses an empty entry. An empty setting gives
// no entries.
std::vector<std::string> BuiltInPromoEntries() {
    std::vector<std::string> entries;
    std::stringstream in(GameConfig::current().text("promotion.games"));
    std::string entry;
    while (std::getline(in, entry, ',')) entries.push_back(entry);
    return entries;
}

// ---------------------------------------------------------------- MoreGamesTile

MoreGamesTile::MoreGamesTile(std::string name)
    : ButtonMoreGames(std::move(name), kTileSize, Style::Secondary) {
    button->cornerRadius = 48;
    // Half the icon plus a 24-unit margin: the centre lies 24 + 144 = 168 below the card's top
    // edge. Placeholder and web icon share this spot so that one covers the other exactly.
    const Vec2 iconAt{0, -24 - kIconSide / 2};
    placeholder = button->add<Image>("Placeholder");
    placeholder->place({0.5f, 1}, iconAt, {kIconSide, kIconSide});
    placeholder->cornerRadius = kIconRadius;
    // Taps have to reach the button underneath, not end at the picture.
    placeholder->raycastTarget = false;
    // First among the siblings, so it is drawn below the web icon, which was added earlier by the
    // base constructor.
    placeholder->setAsFirstSibling();
    initial = AddLabel(*placeholder, "Initial", "", 170);
    initial->stretch();
    wwwImage->place({0.5f, 1}, iconAt, {kIconSide, kIconSide});
    wwwImage->image->cornerRadius = kIconRadius;
    caption = AddLabel(*button, "Name", "", 40);
    caption->place({0.5f, 0}, {0, 56}, {kTileSize.x - 30, 60});
}

bool MoreGamesTile::LoadData(const std::string& data) {
    // The base call goes first because it sets the title used below. An accepted entry without a
    // title leaves the caption empty and shows the gamepad glyph as the initial.
    const bool accepted = ButtonMoreGames::LoadData(data);
    if (accepted) {
        caption->text = title;
        initial->text = initialOf(title);
    }
    return accepted;
}

void MoreGamesTile::ApplyTheme(const PopupPalette& p, int colourIndex) {
    const SkinManager& skins = SkinManager::instance();
    // A card a little lighter than the panel, as the reward calendar's days are.
    button->color = lerp(p.panel, p.title, 0.07f);
    button->label->color = p.title;
    caption->color = p.title;
    placeholder->color = skins.GetBlockColor(colourIndex);
    // Uses the same index as the block colour, so the letter gets the text colour the skin pairs
    // with that block.
    initial->color = skins.GetTextBlockColor(colourIndex);
}

// ---------------------------------------------------------------- MoreGamesContainer

MoreGamesContainer::MoreGamesContainer() : UINode("Games") {
    for (int i = 0; i < 4; ++i) {
        auto* tile = add<MoreGamesTile>("Game" + std::to_string(i));
        const float x = i % 2 ? 215.f : -215.f;
        const float y = -90.f - kTileSize.y / 2 - (i / 2) * (kTileSize.y + 30);
        tile->place({0.5f, 1}, {x, y}, kTileSize);
        buttons.push_back(tile);
    }
    publisherButton = AddButton(*this, "ButtonShowDeleloperPage", Style::Secondary, "ALL OUR GAMES",
                                icons::Gamepad, {700, popup_look::BUTTON_HEIGHT});
    publisherButton->place({0.5f, 0}, {0, 70}, {700, popup_look::BUTTON_HEIGHT});
    publisherButton->addListener([this] { ButtonShowDeleloperPage(); });
}

void MoreGamesContainer::Start() {
    if (!platform::hasInternet()) {
        setActive(false);
        return;
    }
    setActive(true);
    const std::vector<std::string> entries = BuiltInPromoEntries();
    // Runs again at each refresh. A tile with an id and a loaded icon is kept as it is, by
    // short-circuit, and the others get their entry anew; tiles beyond the end of the list are
    // hidden.
    for (size_t i = 0; i < buttons.size(); ++i) {
        ButtonMoreGames* b = buttons[i];
        // A game without a good entry leaves no empty card behind.
        const bool shown = i < entries.size() && ((b->wwwImage->loaded() && !b->appID.empty()) ||
                                                  b->LoadData(entries[i]));
        b->setActive(shown);
    }
    const GameConfig& c = GameConfig::current();
    // The publisher's address is built from both settings, so the button needs both.
    publisherButton->setActive(!c.text("store.host").empty() && !c.text("store.publisher").empty());
}

void MoreGamesContainer::ButtonShowDeleloperPage() {
    outside_links::Open(StorePublisherAddress());
}

// The downcast holds because the constructor fills `buttons` with MoreGamesTile objects alone. The
// modulo keeps the colour index within the four entries of the table.
void MoreGamesContainer::UpdateTheme() {
    const PopupPalette p = PopupPalette::Current();
    for (size_t i = 0; i < buttons.size(); ++i)
        static_cast<MoreGamesTile*>(buttons[i])->ApplyTheme(p, kTileColours[i % 4]);
    publisherButton->ApplyTheme(p);
}

int MoreGamesContainer::LoadedIcons() const {
    int n = 0;
    // Each true condition adds 1; an icon that has loaded in a hidden tile is not counted.
    for (const ButtonMoreGames* b : buttons) n += b->activeSelf() && b->wwwImage->loaded();
    return n;
}

// ---------------------------------------------------------------- StateMoreGames

StateMoreGames::StateMoreGames() : PopupBase(kName, "MORE GAMES", kCardSize) {
    const std::string publisher = GameConfig::current().text("store.publisher");
    subtitle =
        AddLabel(*content, "Subtitle",
                 publisher.empty() ? "More fun from our studio" : "More fun from " + publisher,
                 popup_look::TEXT_PX);
    subtitle->place({0.5f, 1}, {0, -30}, {820, 64});
    container = content->add<MoreGamesContainer>();
    container->stretch();
    offline = content->add<UINode>("Offline");
    offline->stretch();
    offlineIcon = offline->add<Icon>("Icon", icons::WifiOff);
    offlineIcon->place({0.5f, 0.5f}, {0, 40}, {190, 190});
    offlineText =
        AddLabel(*offline, "Text", "You are offline. Our other games\nshow here once you are back.",
                 popup_look::TEXT_PX);
    offlineText->place({0.5f, 0.5f}, {0, -170}, {820, 130});
    offline->setActive(false);
    UpdateTheme();
}

void StateMoreGames::OnEnter(bool isAnim) {
    // Before the base's entry, so the card already has its final size and content when the popup
    // appears.
    refresh();
    PopupBase::OnEnter(isAnim);
}

void StateMoreGames::refresh() {
    // Remembered for onUpdate, which refreshes again only when reachability differs from this
    // value.
    online_ = platform::hasInternet();
    container->Start();
    // Valid only after Start, which has just switched the container on or off.
    const bool panel = container->activeSelf();
    offline->setActive(!panel);
    card->sizeDelta = panel ? kCardSize : kOfflineCardSize;
}

void StateMoreGames::onUpdate() {
    // The connection may come or go while the popup is open.
    if (isShowing && platform::hasInternet() != online_) refresh();
}

void StateMoreGames::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (!offline) return;
    const PopupPalette p = PopupPalette::Current();
    subtitle->color = p.subtext;
    offlineIcon->color = p.subtext;
    offlineText->color = p.text;
    container->UpdateTheme();
}

// ---------------------------------------------------------------- installation

PromoStatus CurrentPromoStatus() {
    PromoStatus s;
    StateManager* sm = StateManager::instance();
    // The cast gives null when the popup is absent or of another type, and the defaults then
    // stand.
    if (auto* popup =
            sm ? dynamic_cast<StateMoreGames*>(sm->FindPopup(StateMoreGames::kName)) : nullptr) {
        s.panel = popup->isShowing && popup->container->activeSelf();
        s.icons = popup->container->LoadedIcons();
    }
    if (GameBarController* bar = GameBarController::instance()) s.canShowPromo = bar->canShowPromo;
    return s;
}

void InstallCrossPromotion() {
    // Popup and bar button are installed independently, each only if its owner exists by now; the
    // screens must therefore be built before this call.
    if (StateManager* sm = StateManager::instance()) sm->AddPopup<StateMoreGames>();
    if (GameBarController* bar = GameBarController::instance())
        bar->promoHolder->add<ButtonShowNewGame>()->stretch();
}

}  // namespace social
