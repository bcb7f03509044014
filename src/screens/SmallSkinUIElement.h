#pragma once
// The small card of the end screen: what sharing a score earns, either the free-share skin
// (its name and colours) or a handful of diamonds.
#include "engine/ui/Widgets.h"

class SkinPreviewRow;

class SmallSkinUIElement : public engine::Image {
  public:
    SmallSkinUIElement();

    SkinPreviewRow* preview;
    engine::Label* nameText;
    /// The card's frame (this element) and the face that takes the skin's colour.
    engine::Image* foreground;
    engine::Label* diamondText;
    engine::UINode* freeDiamondGroup;
    engine::UINode* freeSkinGroup;

    /// Colour the card in the free-share skin while that offer stands.
    void UpdateTheme();
    /// Show the diamonds (`isFreeCoin`) or the skin.
    void UpdateState(bool isFreeCoin);
};
