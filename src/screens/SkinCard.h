#pragma once
// How a skin presents itself on a card (the skin chooser's cards and the end screen's small
// share card): its name colour, its card colour and a row of its block colours.
#include <string>
#include <vector>

#include "engine/ui/Widgets.h"
#include "skins/SkinProperty.h"

namespace skin_card {
/// The name as the card writes it: the id upper-cased.
std::string Name(const SkinProperty& skin);
/// The name's colour; "Classic" has its own fixed one.
engine::Color NameColor(const SkinProperty& skin);
/// The card's colour; "Classic" has its own fixed one.
engine::Color BackgroundColor(const SkinProperty& skin);
}  // namespace skin_card

/// A row of small blocks in a skin's colours: block j takes the colour of every second block
/// number (2, 8, 32, ...), or the skin's own picture where the skin draws its blocks with them.
class SkinPreviewRow : public engine::UINode {
  public:
    SkinPreviewRow(std::string name, int blocks, float blockSize, float gap);
    std::vector<engine::Image*> blocksColor;
    void Show(const SkinProperty& skin);
};
