/*
 * Builds a stretched, dimmed backdrop with a rounded, shadowed card on it and returns pointers to
 * both for the caller to fill.
 */
#include "ads/OverlayCard.h"

#include "engine/ui/Widgets.h"
#include "screens/PopupLook.h"

namespace AFramework::Ads {

OverlayCard AddOverlayCard(engine::UINode& parent, float dim, const std::string& cardName,
                           engine::Vec2 offset, engine::Vec2 size) {
    auto* backdrop = parent.add<engine::Image>("Backdrop", engine::Color(0, 0, 0, dim));
    backdrop->stretch();
    backdrop->raycastTarget = true;
    // Added to the backdrop, not to `parent`, so the card lies above the dimming and belongs to
    // it.
    auto* card = backdrop->add<engine::Image>(cardName);
    card->place({0.5f, 0.5f}, offset, size);
    card->cornerRadius = popup_look::CARD_RADIUS;
    card->shadow = 14;
    card->raycastTarget = true;
    return {backdrop, card};
}

}  // namespace AFramework::Ads
