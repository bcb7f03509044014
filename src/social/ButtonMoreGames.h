#pragma once
// A button that promotes one of the maker's games: its icon from the web, and a tap that
// opens the game's page in the store. The new-game button of the game bar is one whose game
// the remote values choose.
#include <string>

#include "engine/Coroutine.h"
#include "engine/ui/UINode.h"
#include "screens/PopupLook.h"
#include "social/WWWImage.h"

namespace social {

/// The store's page of the game `appId`, at the configured store host.
std::string StoreAppAddress(const std::string& appId);
/// The store's search for every game of the configured publisher.
std::string StorePublisherAddress();
/// The name a promotion entry gives its game: the part after a second "&", or "".
std::string PromoEntryTitle(const std::string& entry);

class ButtonMoreGames : public engine::UINode {
  public:
    /// A button of `size` with the icon over the whole of it (owners place the icon anew).
    ButtonMoreGames(std::string name, engine::Vec2 size, PopupButton::Style style);

    /// The store package id of the promoted game ("" until an entry was accepted).
    std::string appID;
    /// The game's name, when its entry gives one.
    std::string title;
    WWWImage* wwwImage;
    /// The tappable button, "ShowGame".
    PopupButton* button;

    /// Accept an entry (icon address "&" package id) and start loading its icon. False for
    /// none, a malformed entry, or a device without network reachability.
    virtual bool LoadData(const std::string& data);
    /// Open the promoted game's store page.
    void ShowGame();
};

/// The game bar's promotion of the remotely chosen new game: it asks for the remote
/// "NewGame" entry every 3 s of game time until one is accepted; once its icon has shown, the
/// bar shows it.
class ButtonShowNewGame : public ButtonMoreGames {
  public:
    ButtonShowNewGame();
    void onCreated() override;

  private:
    engine::Task C_LoadNewGame();
};

}  // namespace social
