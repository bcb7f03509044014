/*
 * Puts a block on a test canvas, gives it an index and an opacity, and checks which of its parts
 * show, with what text and color. Expected colors are mostly asked from the current skin for the
 * same index, so they follow the skin data. The last test goes one step further and inspects the
 * draw commands the canvas produces.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/ExtensionMethods.h"
#include "skins/BlockUI.h"
#include "skins/SkinTestSupport.h"

class BlockUITest : public SkinWorldTest {
  protected:
    // The base class is constructed before this initializer runs, so the canvas already exists.
    BlockUI* block = world.canvas().add<BlockUI>();
};

// The number shown is 2 to the power index + 1, shortened: index 0 gives 2, 10 gives 2048, 13
// gives 16384 as 16K and 19 gives 1048576 as 1M. Index 307 is the last with a number; from 308 on
// the block is infinite. One block is reused for all cases, so each update must also undo the look
// before it.
TEST_F(BlockUITest, NumbersAndTheInfiniteLook) {
    skins().UpdateCurrentSkin("Coral");
    struct Case {
        int index;
        float alpha;
        const char* text;  // null: infinite
        bool overlay;
    } const cases[] = {
        {0, 1.f, "2", false},       {10, 0.5f, "2048", false}, {13, 1.f, "16K", false},
        {19, 1.f, "1M", true},      {307, 0.4f, "521z", true}, {308, 0.2f, nullptr, true},
        {400, 0.7f, nullptr, true},
    };
    for (const auto& c : cases) {
        block->UpdateBlockUI(c.index, c.alpha);
        EXPECT_EQ(block->imgBlockTransparent->activeSelf(), c.overlay) << c.index;
        if (c.text) {
            EXPECT_TRUE(block->txtNumber->activeSelf()) << c.index;
            EXPECT_FALSE(block->imgInf->activeSelf()) << c.index;
            EXPECT_EQ(block->txtNumber->text, c.text);
            EXPECT_EQ(block->imgBlock->color, skins().GetBlockColor(c.index).withAlpha(c.alpha));
            EXPECT_EQ(block->txtNumber->color,
                      skins().GetTextBlockColor(c.index).withAlpha(c.alpha));
        } else {
            // the infinite look keeps its own opacity whatever alpha asks
            EXPECT_FALSE(block->txtNumber->activeSelf()) << c.index;
            EXPECT_TRUE(block->imgInf->activeSelf()) << c.index;
            EXPECT_EQ(block->imgBlock->color, skins().GetInfBlock().bgColor);
            EXPECT_EQ(block->imgInf->color, skins().CurrentSkinProperty().white);
        }
    }
}

TEST_F(BlockUITest, GreyLook) {
    // Starting from the infinite look proves that the grey one brings the number back and hides
    // the icon.
    block->UpdateBlockUI(308, 1.f);
    block->UpdateBlockUIGray(20);
    EXPECT_TRUE(block->txtNumber->activeSelf());
    EXPECT_FALSE(block->imgInf->activeSelf());
    // Index 20 stands for 2 to the power 21, the same index + 1 rule as in the normal look.
    EXPECT_EQ(block->txtNumber->text, ExtensionMethods::ConvertToSmallText(std::ldexp(1.0, 21), 4));
    EXPECT_EQ(block->txtNumber->color, engine::Color::black());
    EXPECT_EQ(block->imgBlock->color, engine::Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(block->imgBlockTransparent->color, engine::Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_TRUE(block->imgBlockTransparent->activeSelf());
}

// A block built with false has a null imgInf, so the infinite look must work without touching it.
// The number is still hidden and the body still takes the infinite color.
TEST_F(BlockUITest, WithoutInfinityIcon) {
    auto* plain = world.canvas().add<BlockUI>("Plain", false);
    plain->UpdateBlockUI(308, 1.f);
    EXPECT_EQ(plain->imgInf, nullptr);
    EXPECT_FALSE(plain->txtNumber->activeSelf());
    EXPECT_EQ(plain->imgBlock->color, skins().GetInfBlock().bgColor);
}

TEST_F(BlockUITest, DrawsBodyOverlayAndNumberInItsBox) {
    block->place({0.5f, 0.5f}, {0, 0}, {200, 200});
    // Index 19 shows the overlay but no infinity icon, which gives exactly two meshes and one
    // text.
    block->UpdateBlockUI(19, 1.f);
    engine::DrawList list;
    world.buildDrawList(list);
    int meshes = 0, texts = 0;
    for (const auto& c : list.commands) {
        if (c.kind == engine::DrawCommand::TextKind) {
            ++texts;
            EXPECT_EQ(c.text, "1M");
            // The font size follows the box: 200 x 0.485 / 1.04 is about 93.3 pixels.
            EXPECT_NEAR(c.fontPx, 200 * 0.485f / 1.04f, 0.5f);
        } else if (c.kind == engine::DrawCommand::MeshKind) {
            ++meshes;
        }
    }
    EXPECT_EQ(meshes, 2);  // body and overlay
    EXPECT_EQ(texts, 1);
}
