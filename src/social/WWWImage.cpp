/*
 * Shows a downloaded icon in an image that stays transparent until the file is there. LoadUrl asks
 * the loader shared by the current world, and the callback sets the picture before it tells the
 * listener.
 */
#include "social/WWWImage.h"

#include "engine/Services.h"
#include "framework/ActionExtension.h"
#include "framework/MainThreadDispatcher.h"
#include "platform/DataFolder.h"
#include "platform/Http.h"
#include "services/PromoIcons.h"

namespace social {

namespace {
struct PromoIconSlot {
    std::unique_ptr<services::PromoIcons> icons;
};
}  // namespace

services::PromoIcons& PromoIconLoader() {
    auto& slot = engine::Services::current().get<PromoIconSlot>();
    if (!slot.icons)
        slot.icons = std::make_unique<services::PromoIcons>(
            platform::DataFolder::path() / "promo-icons",
            std::make_shared<platform::CurlHttpClient>(), MainThreadDispatcher::Queue());
    return *slot.icons;
}

WWWImage::WWWImage(std::string name) : UINode(std::move(name)) {
    image = add<engine::Image>("Image", engine::Color::white().withAlpha(0));
    image->stretch();
    image->raycastTarget = false;
}

// Pending callbacks hold their own share of this flag, so they can read it after the node is gone.
WWWImage::~WWWImage() {
    *alive_ = false;
}

void WWWImage::LoadUrl() {
    if (url.empty() || url == loading_) return;
    loading_ = url;
    const std::string asked = url;
    std::shared_ptr<bool> alive = alive_;
    PromoIconLoader().Load(asked, [this, alive, asked](std::filesystem::path file) {
        // The flag is tested first, since loading_ belongs to the node.
        if (!*alive || loading_ != asked) return;
        // Cleared before the failure check, so the same address can be asked for again.
        loading_.clear();
        // An answer for an address asked for before a newer one is not shown.
        if (file.empty() || url != asked) return;
        image->color = engine::Color::white();
        image->picture = file.string();
        ActionExtension::Execute(delegateImageLoaded);
    });
}

}  // namespace social
