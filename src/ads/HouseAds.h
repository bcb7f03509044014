#pragma once
// The local ad network's house ads in the window, in the popup look: a full-screen card that
// promotes the game's own skins and modes, with a countdown and a close button, and a banner
// strip along the edge of the view. Headless runs have none of this; the driver ends each ad.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/Constant.h"
#include "engine/ui/UINode.h"
#include "services/LocalAdNetwork.h"

class PopupButton;

namespace engine {
class Icon;
class Image;
class Label;
class World;
}  // namespace engine

namespace AFramework::Ads {

class HouseAds : public engine::Canvas, public services::IHouseAdPresenter {
  public:
    static constexpr int SORTING_ORDER = 3000;  ///< above the loading message
    static constexpr float INTERSTITIAL_CLOSE_AFTER = 3;
    /// Canvas pixels the bottom banner takes from the game: the strip and a margin over it.
    static constexpr float RESERVED_STRIP = 180;
    static constexpr float REWARDED_LENGTH = 10;
    /// A full-screen ad takes no tap this long after it opens (real time): a tap that was
    /// meant for the board must not land on it.
    static constexpr float IGNORE_TAPS_FOR = 0.6f;

    explicit HouseAds(std::weak_ptr<services::LocalAdNetwork> network);
    ~HouseAds() override;
    /// Show the local network's house ads in `world`'s window.
    static void Install(engine::World& world);

    void ShowFullScreen(services::AdUnit unit, const std::string& placement) override;
    void EndFullScreen() override;
    void ShowBannerStrip(services::BannerEdge edge) override;
    void HideBannerStrip() override;

    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

  private:
    void OnCloseClicked();
    /// Count `dt` seconds of the full-screen ad and show what is left of it.
    void tick(float dt);
    void theme();
    struct Promotion {
        std::string title, subtitle, action;
        uint32_t glyph = 0;
        /// The mode a tap on it plays; none for a skin.
        std::optional<Gamemode> mode;
    };
    void OnBannerClicked();
    /// The next thing of the game to promote: a skin the player does not own, or a mode.
    Promotion promotion();

    std::weak_ptr<services::LocalAdNetwork> network_;
    engine::Image* backdrop_;
    engine::Image* card_;
    engine::Label* badge_;
    engine::Label* title_;
    engine::Label* subtitle_;
    engine::Label* countdown_;
    PopupButton* close_;
    engine::Icon* cardIcon_;
    engine::Image* art_;
    PopupButton* action_;
    engine::Image* banner_;
    engine::Image* bannerTag_;
    engine::Label* bannerTagText_;
    engine::Icon* bannerIcon_;
    engine::Label* bannerText_;
    engine::Image* bannerAction_;
    engine::Label* bannerActionText_;
    Promotion bannerPromotion_;
    services::AdUnit unit_ = services::AdUnit::Interstitial;
    bool showing_ = false;
    float left_ = 0;
    float shownFor_ = 0;
    int next_ = 0;
};

}  // namespace AFramework::Ads
