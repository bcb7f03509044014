#include "screens/SkinCard.h"

#include <cctype>

#include "skins/BlockPatterns.h"
#include "skins/SkinArt.h"
#include "skins/SkinManager.h"

using namespace engine;

namespace skin_card {

std::string Name(const SkinProperty& skin) {
    std::string s = skin.ID;
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

Color NameColor(const SkinProperty& skin) {
    if (skin.ID == "Classic") return Color(0.3294118f, 0.3294118f, 0.2941177f, 1);
    return skin.gBScoreText;
}

Color BackgroundColor(const SkinProperty& skin) {
    if (skin.ID == "Classic") return Color(0.6431373f, 0.5960785f, 0.5490196f, 1);
    return skin.bgColor;
}

}  // namespace skin_card

SkinPreviewRow::SkinPreviewRow(std::string name, int blocks, float blockSize, float gap)
    : UINode(std::move(name)) {
    const float width = blocks * blockSize + (blocks - 1) * gap;
    sizeDelta = {width, blockSize};
    for (int j = 0; j < blocks; ++j) {
        auto* b = add<Image>("Block" + std::to_string(j));
        b->place({0, 0.5f}, {blockSize / 2 + j * (blockSize + gap), 0}, {blockSize, blockSize});
        b->raycastTarget = false;
        auto* motif = b->add<Image>("Pattern");
        motif->stretch();
        motif->preserveAspect = false;
        motif->raycastTarget = false;
        blocksColor.push_back(b);
    }
}

void SkinPreviewRow::Show(const SkinProperty& skin) {
    const auto& colours = skin.blockColors;
    for (size_t j = 0; j < blocksColor.size(); ++j) {
        Image* b = blocksColor[j];
        const size_t index = 2 * j;
        if (!skin.skinSprites.empty()) {
            b->mesh = skin.skinSprites[index % skin.skinSprites.size()];
            b->color = Color::white();
        } else {
            b->mesh = skinart::BlockBody();
            b->color = colours.empty() ? Color::white() : colours[index % colours.size()].bgColor;
        }
        // With "Patterns" on, the chips wear the motifs their blocks will.
        auto* motif = static_cast<Image*>(b->children().front().get());
        const bool on = SkinManager::instance().PatternsOn() && !colours.empty();
        motif->setActive(on);
        if (!on) continue;
        const BlockColor& look = colours[index % colours.size()];
        motif->mesh = block_patterns::pattern(static_cast<int>(index % colours.size()));
        motif->color = block_patterns::tint(
            look.textColor == ColorOfTextOfBlock::White ? skin.white : skin.black,
            !skin.skinSprites.empty());
    }
}
