#include <gtest/gtest.h>

#include <set>

#include "skins/BlockPatterns.h"
#include "skins/SkinTestSupport.h"

namespace {
// Straight-line distance in RGB with channels from 0 to 1, alpha left out. Black against white
// gives about 1.73, the largest result.
double Distance(const engine::Color& a, const engine::Color& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}
}  // namespace

TEST_F(SkinWorldTest, SkinIdsAndPricesInChooserOrder) {
    struct Case {
        const char* id;
        int price;
    } const cases[] = {
        {"Default", -1},   {"SeaGreen", 300}, {"BluePink", 300},   {"Coral", 300},
        {"Colorful", 300}, {"Classic", 300},  {"Cartoon", 500},    {"Cerulean", 500},
        {"Smoke", 500},    {"Pastel", 500},   {"Dark", 500},       {"Retro", 500},
        {"Sand", 500},     {"HotPink", 500},  {"Dog Lover", 2500}, {"Cat Lover", 2500}};
    // A reference, so the second loop sees the prices that UpdatePrice writes.
    const auto& list = skins().skinProperties;
    ASSERT_EQ(list.size(), std::size(cases));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].ID, cases[i].id);
        EXPECT_EQ(list[i].dimondToUnlock, cases[i].price) << cases[i].id;
    }
    // The built-in remote value and the authored prices must agree.
    skins().UpdatePrice();
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].dimondToUnlock, cases[i].price) << cases[i].id;
}

// Digits must be legible on every block of every skin: WCAG AA for normal text.
TEST_F(SkinWorldTest, DigitsContrastWithEveryBlock) {
    for (const auto& s : skins().skinProperties) {
        skins().UpdateCurrentSkin(s.ID);
        ASSERT_EQ(s.blockColors.size(), 13u) << s.ID;
        for (int i = -1; i < 13; ++i) {
            const engine::Color digits = skins().GetTextBlockColor(i),
                                body = skins().GetBlockColor(i);
            double ratio = ContrastRatio(digits, body);
            EXPECT_GE(ratio, 4.5) << s.ID << " index " << i;
            if (s.skinSprites.empty() && i >= 0) {
                // Where the "Patterns" motif runs faint under them, they keep most of it.
                const engine::Color under = engine::lerp(
                    body, digits, block_patterns::kStrength * block_patterns::kBandStrength);
                EXPECT_GE(ContrastRatio(digits, under), 0.8 * ratio) << s.ID << " index " << i;
            }
        }
    }
}

// Neighbouring numbers merge only with their equals, so they must not look alike; and a
// block must stand out from the board behind it.
TEST_F(SkinWorldTest, BlocksStandApartFromNeighboursAndBackground) {
    for (const auto& s : skins().skinProperties) {
        const auto& t = s.blockColors;
        for (size_t i = 0; i < t.size(); ++i) {
            // The modulo closes the ring: entry 12 is compared with entry 0, because block index
            // 13 starts the table again.
            EXPECT_GE(Distance(t[i].bgColor, t[(i + 1) % t.size()].bgColor), 0.15)
                << s.ID << " index " << i;
            EXPECT_GE(Distance(t[i].bgColor, s.bgColor), 0.08) << s.ID << " index " << i;
        }
        EXPECT_GE(Distance(s.infBlock.bgColor, s.bgColor), 0.08) << s.ID << " infinite";
    }
}

TEST_F(SkinWorldTest, EverySkinHasItsOwnBackgroundAndTable) {
    std::set<std::tuple<float, float, float>> backgrounds;
    for (const auto& s : skins().skinProperties) {
        // insert reports false when an earlier skin already has exactly this RGB.
        EXPECT_TRUE(backgrounds.insert({s.bgColor.r, s.bgColor.g, s.bgColor.b}).second) << s.ID;
        std::set<std::tuple<float, float, float>> colours;
        for (const auto& b : s.blockColors) colours.insert({b.bgColor.r, b.bgColor.g, b.bgColor.b});
        EXPECT_EQ(colours.size(), s.blockColors.size()) << s.ID << " repeats a block colour";
    }
}

TEST_F(SkinWorldTest, PictureSkinsHaveAPictureForEveryColour) {
    for (const auto& s : skins().skinProperties) {
        bool pets = s.ID == "Cat Lover" || s.ID == "Dog Lover";
        // A picture skin needs one picture per colour entry, as the same entry number picks both.
        EXPECT_EQ(s.skinSprites.size(), pets ? s.blockColors.size() : 0u) << s.ID;
        for (const auto& pic : s.skinSprites) {
            ASSERT_NE(pic, nullptr);
            engine::Rect b = pic->bounds();
            // a picture fills its cell like a plain block body, and no more
            EXPECT_NEAR(b.w, 1.04f, 0.06f) << s.ID;
            EXPECT_LE(b.h, 1.05f) << s.ID;
            EXPECT_EQ(pic->colors.size(), pic->positions.size());
        }
    }
}

TEST_F(SkinWorldTest, OverlaysStayInsideTheBlockAndStaySubtle) {
    // A copy, so adding the two other overlays leaves the manager's own list alone.
    std::vector<std::shared_ptr<const engine::Mesh>> all = skins().blockTransparent;
    all.push_back(skins().blockTransparentM);
    all.push_back(skins().blockTransparentB);
    for (size_t k = 0; k < all.size(); ++k) {
        const auto& m = *all[k];
        engine::Rect b = m.bounds();
        // Block-sized and centred on the origin, so an overlay placed at a block's position covers
        // it exactly.
        EXPECT_NEAR(b.w, 1.04f, 1e-3f) << k;
        EXPECT_NEAR(b.h, 1.04f, 1e-3f) << k;
        EXPECT_NEAR(b.x + b.w / 2, 0.f, 1e-3f) << k;
        EXPECT_NEAR(b.y + b.h / 2, 0.f, 1e-3f) << k;
        for (const auto& c : m.colors) {
            EXPECT_EQ(c.r + c.g + c.b, 3.f) << k << " overlays are white";
            EXPECT_LE(c.a, 0.5f) << k;
        }
    }
}
