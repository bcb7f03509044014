#pragma once
// An icon from the web: the promotion's picture of one of the maker's games, downloaded (and
// kept) by the world's promotion icons and shown in its image once it has come.
#include <functional>
#include <memory>
#include <string>

#include "engine/ui/UINode.h"
#include "engine/ui/Widgets.h"

namespace services {
class PromoIcons;
}

namespace social {

/// The promotion icons of the current world, made on first use: a world that never shows a
/// promotion starts no download worker.
services::PromoIcons& PromoIconLoader();

class WWWImage : public engine::UINode {
  public:
    explicit WWWImage(std::string name = "Icon");
    ~WWWImage() override;

    /// The address of the icon to download.
    std::string url;
    /// Where the icon shows: transparent until it has come.
    engine::Image* image;
    /// Called after the icon has been shown.
    std::function<void()> delegateImageLoaded;

    /// Download `url` and show it; a failed download leaves the image transparent. A load of
    /// the same address still under way is not asked for twice.
    void LoadUrl();
    /// The icon has been shown.
    bool loaded() const { return !image->picture.empty(); }

  private:
    std::string loading_;  ///< the address being downloaded, if any
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace social
