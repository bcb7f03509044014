#include "skins/BlockUI.h"

#include "core/Constant.h"
#include "framework/ExtensionMethods.h"
#include "framework/PowerOfTwo.h"
#include "skins/BlockPatterns.h"
#include "skins/SkinArt.h"
#include "skins/SkinManager.h"

using engine::Color;

namespace {
// Board blocks use font 4.85 (short texts) or 4.25 on a 1.04 body; keep the same proportion.
constexpr float kBigShare = Constant::BIG_FONT_SIZE * 0.1f / skinart::kBlockSize;
// With a body of 1.04 this is 0.425 / 1.04, about 0.41 of the label's height.
constexpr float kSmallShare = 4.25f * 0.1f / skinart::kBlockSize;
const Color kGray(0.5f, 0.5f, 0.5f, 1);
}  // namespace

// Queues a single text command centred in the label's box. The inherited opacity multiplies the
// label's own, and an empty or practically invisible text queues nothing.
void BlockNumberLabel::drawUI(engine::DrawList& out, const engine::Affine& m, float alpha) const {
    Color c = color;
    c.a *= alpha;
    if (text.empty() || c.a <= 0.001f) return;
    engine::Rect r = localRect();
    engine::DrawCommand d;
    d.kind = engine::DrawCommand::TextKind;
    d.transform = m * engine::Affine::translate(r.x + r.w / 2, r.y + r.h / 2);
    d.tint = c;
    d.text = text;
    // Taking the size from the box height keeps the digits in proportion when the widget is
    // scaled.
    d.fontPx = r.h * relativeSize;
    d.align = engine::TextAlign::Center;
    d.boxWidth = r.w;
    out.commands.push_back(std::move(d));
}

BlockUI::BlockUI(std::string name, bool withInfinityIcon) : engine::UINode(std::move(name)) {
    imgBlock = add<engine::Image>("imgBlock");
    imgBlock->stretch();
    imgBlock->mesh = skinart::BlockBody();
    imgBlock->preserveAspect = false;
    imgBlock->raycastTarget = false;

    imgBlockTransparent = add<engine::Image>("imgBlockTransparent");
    imgBlockTransparent->stretch();
    imgBlockTransparent->preserveAspect = false;
    imgBlockTransparent->raycastTarget = false;
    imgBlockTransparent->setActive(false);

    imgPattern = add<engine::Image>("imgPattern");
    imgPattern->stretch();
    imgPattern->preserveAspect = false;
    imgPattern->raycastTarget = false;
    imgPattern->setActive(false);

    txtNumber = add<BlockNumberLabel>("txtNumber");
    txtNumber->stretch();
    // The digits keep the block's proportions, as on the board.
    txtNumber->keepsTextSize = true;

    imgInf = nullptr;
    if (withInfinityIcon) {
        imgInf = add<engine::Image>("imgInf");
        imgInf->anchorMin = {0.12f, 0.3f};
        imgInf->anchorMax = {0.88f, 0.7f};
        imgInf->sizeDelta = {0, 0};
        imgInf->mesh = skinart::InfinitySymbol();
        imgInf->raycastTarget = false;
        imgInf->setActive(false);
    }
}

Color BlockUI::GetTextColorByIndex(int index) const {
    return SkinManager::instance().GetTextBlockColor(index);
}

Color BlockUI::GetBlockColorByIndex(int index) const {
    return SkinManager::instance().GetBlockColor(index);
}

void BlockUI::showNumber(int index) {
    // Index 0 shows 2 and index 9 stands for 2^10 = 1024.
    std::string text = ExtensionMethods::ConvertToSmallText(AFramework::PowerOfTwo(index + 1), 4);
    txtNumber->text = text;
    // Up to three characters take the large font, four or more the small one.
    txtNumber->relativeSize = text.size() < 4 ? kBigShare : kSmallShare;
    txtNumber->setActive(true);
}

void BlockUI::setOverlay(double value) {
    auto overlay = SkinManager::instance().GetTransparentSpriteByValue(value);
    imgBlockTransparent->mesh = overlay;
    // A value without an overlay gives a null mesh, and hiding the node also removes the overlay
    // of the block shown before.
    imgBlockTransparent->setActive(overlay != nullptr);
}

void BlockUI::showPattern(int index, Color digits) {
    auto motif =
        index >= Constant::MAX_INDEX ? nullptr : SkinManager::instance().GetPatternForBlock(index);
    imgPattern->mesh = motif;
    imgPattern->setActive(motif != nullptr);
    if (!motif) return;
    imgPattern->color = block_patterns::tint(digits);
    // One texture at a time: the motif stands in for the magnitude overlay.
    imgBlockTransparent->setActive(false);
}

void BlockUI::UpdateBlockUI(int index, float alpha) {
    SkinManager& skins = SkinManager::instance();
    if (index >= Constant::MAX_INDEX) {
        if (imgInf) {
            imgInf->setActive(true);
            imgInf->color = skins.GetTextBlockColor(-1);
        }
        txtNumber->setActive(false);
        imgBlock->color = skins.GetInfBlock().bgColor;
        imgBlockTransparent->color = Color::white();
    } else {
        if (imgInf) imgInf->setActive(false);
        showNumber(index);
        txtNumber->color = skins.GetTextBlockColor(index).withAlpha(alpha);
        imgBlock->color = skins.GetBlockColor(index).withAlpha(alpha);
        imgBlockTransparent->color = Color(1, 1, 1, alpha);
    }
    setOverlay(AFramework::PowerOfTwo(index + 1));
    showPattern(index, skins.GetTextBlockColor(index).withAlpha(alpha));
}

void BlockUI::UpdateBlockUIGray(int index) {
    if (imgInf) imgInf->setActive(false);
    showNumber(index);
    txtNumber->color = Color::black();
    imgBlock->color = kGray;
    imgBlockTransparent->color = kGray;
    setOverlay(AFramework::PowerOfTwo(index + 1));
    // A block not reached yet has no colour, so no colour's motif either.
    showPattern(Constant::MAX_INDEX, kGray);
}
