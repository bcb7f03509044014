#pragma once
// The maker's other games: the "MoreGames" popup with a panel of four game buttons (the
// built-in entries of the configuration) and the publisher's page, and the new-game button
// placed in the game bar.
#include <string>
#include <vector>

#include "screens/PopupLook.h"
#include "social/ButtonMoreGames.h"

namespace social {

/// The built-in promotion entries: the configuration's "promotion.games", split at ",".
std::vector<std::string> BuiltInPromoEntries();

/// One game of the panel: a card with the game's name under its icon, and a picture of the
/// game's initial in place of an icon that is missing or still loading.
class MoreGamesTile : public ButtonMoreGames {
  public:
    explicit MoreGamesTile(std::string name);
    bool LoadData(const std::string& data) override;
    void ApplyTheme(const PopupPalette& palette, int colourIndex);

    engine::Image* placeholder;
    engine::Label* initial;
    engine::Label* caption;
};

class MoreGamesContainer : public engine::UINode {
  public:
    MoreGamesContainer();
    /// The panel's game buttons, in order.
    std::vector<ButtonMoreGames*> buttons;
    PopupButton* publisherButton;  ///< "ButtonShowDeleloperPage"

    /// As the panel is shown: without network reachability the panel hides; otherwise each
    /// game whose icon has not come yet is handed its entry again.
    void Start();
    /// Open the store's search for the publisher's games.
    void ButtonShowDeleloperPage();
    void UpdateTheme();
    /// Icons shown in the panel.
    int LoadedIcons() const;
};

class StateMoreGames : public PopupBase {
  public:
    static constexpr const char* kName = "MoreGames";
    StateMoreGames();
    void OnEnter(bool isAnim) override;
    void UpdateTheme() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

    MoreGamesContainer* container;
    engine::Label* subtitle;
    /// Shown in place of the panel while the device is offline, on a smaller card.
    engine::UINode* offline;
    engine::Icon* offlineIcon;
    engine::Label* offlineText;

  private:
    void refresh();
    bool online_ = false;
};

/// What the driver's dump shows of the promotion.
struct PromoStatus {
    bool panel = false;  ///< the more-games panel is on screen
    int icons = 0;       ///< icons shown in the panel
    bool canShowPromo = false;
};
PromoStatus CurrentPromoStatus();

/// Add the "MoreGames" popup and place the new-game button in the game bar.
void InstallCrossPromotion();

}  // namespace social
