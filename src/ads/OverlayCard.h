#pragma once
// The frame the window's own ad and consent views share: a card of the popup look on a dimmed
// backdrop that covers the whole view, so the game under it gets no touches.
#include <string>

#include "engine/Math.h"

namespace engine {
class Image;
class UINode;
}  // namespace engine

namespace AFramework::Ads {

struct OverlayCard {
    engine::Image* backdrop;
    engine::Image* card;
};

/// Under `parent`: a black backdrop of opacity `dim` over everything and on it the card
/// `cardName`, `size` canvas pixels at `offset` from the centre. Colour the card when shown.
OverlayCard AddOverlayCard(engine::UINode& parent, float dim, const std::string& cardName,
                           engine::Vec2 offset, engine::Vec2 size);

}  // namespace AFramework::Ads
