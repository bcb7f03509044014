// Renders a board of every skin to PNG for looking at them with our own eyes. Not a check:
// run it on demand with
//   zorbly_tests --gtest_also_run_disabled_tests --gtest_filter='SkinPreview.*'
// Pictures go to $ZORBLY_SKIN_PREVIEW_DIR, else /tmp/zorbly-skins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/Constant.h"
#include "engine/Sprite.h"
#include "engine/World.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Widgets.h"
#include "framework/ExtensionMethods.h"
#include "skins/BlockPatterns.h"
#include "skins/BlockUI.h"
#include "skins/SkinArt.h"
#include "skins/SkinManager.h"

using namespace engine;

namespace {

// Output size in pixels. The test multiplies both by the scale before the first render.
int kPreviewW = 540, kPreviewH = 960;

// A board block as the board draws it: body (or picture), overlay, then digits or symbol.
void AddBlock(Node& root, Vec2 at, int index) {
    SkinManager& skins = SkinManager::instance();
    bool infinite = index < 0;
    double value = infinite ? -1 : std::ldexp(1.0, index + 1);
    auto* body = root.add<SpriteRenderer>("Body");
    if (!infinite && skins.IsSpriteSkin()) {
        body->mesh = skins.GetSpriteSkinForBlock(index);
    } else {
        body->mesh = skinart::BlockBody();
        body->color = skins.GetBlockColor(index);
    }
    body->setLocalPosition({at.x, at.y, 0});
    if (auto motif = skins.GetPatternForBlock(infinite ? -1 : index)) {
        // "Patterns" on: the colour's motif in place of the magnitude overlay.
        auto* p = root.add<SpriteRenderer>("Pattern", motif);
        p->setLocalPosition({at.x, at.y, 0});
        p->color = block_patterns::tint(skins.GetTextBlockColor(index), skins.IsSpriteSkin());
        p->sortingOrder = 1;
    } else if (auto overlay = skins.GetTransparentSpriteByValue(value)) {
        auto* o = root.add<SpriteRenderer>("Overlay", overlay);
        o->setLocalPosition({at.x, at.y, 0});
        o->setAlpha(0.8f);
        o->sortingOrder = 1;
    }
    if (infinite) {
        auto* sym = root.add<SpriteRenderer>("Infinity", skinart::InfinitySymbol());
        sym->setLocalPosition({at.x, at.y, 0});
        sym->color = skins.GetTextBlockColor(-1);
        sym->sortingOrder = 2;
        return;
    }
    auto* text = root.add<TextRenderer>("Digits");
    text->text = ExtensionMethods::ConvertToSmallText(value, 4);
    text->fontSize = text->text.size() < 4 ? Constant::BIG_FONT_SIZE : 4.25f;
    text->color = skins.GetTextBlockColor(index);
    text->setLocalPosition({at.x, at.y, 0});
    text->sortingOrder = 2;
}

Label* AddLabel(UINode& parent, const std::string& text, Vec2 anchor, Vec2 pos, float px, Color c) {
    auto* l = parent.add<Label>("Label", text, px);
    // The box is 400 wide whatever the text, and its height follows the font: 42 px gives 58.8.
    l->place(anchor, pos, {400, px * 1.4f});
    l->color = c;
    return l;
}

Button* AddButton(UINode& parent, const std::string& text, Vec2 pos, Color bg, Color fg) {
    auto* b = parent.add<Button>("Button", bg);
    b->place({0, 0}, pos, {230, 96});
    // Half of the 96 height, which rounds the ends fully.
    b->cornerRadius = 48;
    b->shadow = 6;
    AddLabel(*b, text, {0.5f, 0.5f}, {0, 0}, 42, fg);
    return b;
}

void RenderSkin(const std::string& id, const std::string& dir, bool patterns) {
    World world;
    World::Scope scope(world);
    SkinManager& skins = SkinManager::instance();
    skins.UpdateCurrentSkin(id);
    skins.SetPatterns(patterns);
    const SkinProperty& s = skins.CurrentSkinProperty();
    world.camera.orthographicSize = 7;
    world.camera.center = {0, -0.2f};

    Node& root = world.root();
    for (int c = 0; c < Constant::MAX_COLLUMN; ++c) {
        float x = c * Constant::ROW_WIDTH - 2.24f;
        auto* line = root.add<SpriteRenderer>("Line", shapes::rect(0.05f, 10.6f));
        line->setLocalPosition({x, -0.5f, 0});
        line->color = c == 2 ? s.brightLine : s.verticalLineColor;
        line->sortingOrder = -1;
    }
    auto* limit = root.add<SpriteRenderer>("TopLimit", shapes::rect(5.8f, 0.06f));
    limit->setLocalPosition({0, -5.5f, 0});
    limit->color = s.topLimit;

    for (int k = 0; k <= 40; ++k) {
        int col = k % 5, row = k / 5;
        Vec2 at{col * Constant::ROW_WIDTH - 2.24f, Constant::BLOCKS_HOLDER_START_Y - 1.12f * row};
        AddBlock(root, at, k < 40 ? k : -1);
    }

    Canvas& ui = world.canvas();
    auto* bar = ui.add<Image>("Bar", s.gBTopAndBot);
    bar->anchorMin = {0, 1};
    bar->anchorMax = {1, 1};
    bar->pivot = {0.5f, 1};
    bar->sizeDelta = {0, 150};
    std::string name = s.ID;
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    AddLabel(*bar, "12,345", {0.5f, 0.5f}, {0, 22}, 64, s.gBScoreText);
    AddLabel(*bar, "BEST 98K  " + name, {0.5f, 0.5f}, {0, -38}, 34, s.gBBestText);
    auto* tab = bar->add<Image>("Diamonds", s.gBDiamonTab);
    tab->place({1, 0.5f}, {-130, 0}, {200, 80});
    tab->cornerRadius = 40;
    AddLabel(*tab, "250", {0.5f, 0.5f}, {-20, 0}, 40, s.gBScoreText);
    auto* plus = tab->add<Image>("Plus", s.gBDiamonPlus);
    plus->place({1, 0.5f}, {-36, 0}, {56, 56});
    plus->cornerRadius = 28;
    auto* pause = bar->add<Image>("Pause", s.gBModeAndPause);
    pause->place({0, 0.5f}, {80, 0}, {70, 70});
    pause->cornerRadius = 18;

    AddButton(ui, "PLAY", {140, 70}, s.ePlayBtn, s.eIcon);
    AddButton(ui, "CLASSIC", {385, 70}, s.cMClassicBtn, s.cMClassicText);
    AddButton(ui, "TIME", {630, 70}, s.cMTimeBtn, s.cMTimeText);
    for (int i = 0; i < 5; ++i) {
        auto* star = ui.add<Image>("Star", i < 3 ? s.rActiveStar : s.rInActiveStar);
        star->mesh = shapes::star(5, 0.5f, 0.22f);
        star->place({0, 0}, {780.f + i * 56, 118}, {52, 52});
    }
    const int shown[] = {10, 25, 308};
    for (int i = 0; i < 3; ++i) {
        auto* b = ui.add<BlockUI>("BlockUI");
        b->place({0, 0}, {800.f + i * 90, 50}, {80, 80});
        if (i == 1)
            b->UpdateBlockUIGray(shown[i]);
        else
            b->UpdateBlockUI(shown[i], 1.f);
    }

    DrawList list;
    world.buildDrawList(list);
    std::string file = id;
    std::replace(file.begin(), file.end(), ' ', '_');
    if (patterns) file += "-patterns";
    EXPECT_TRUE(writeFramePng(list, kPreviewW, kPreviewH, dir + "/" + file + ".png")) << id;
}

}  // namespace

TEST(SkinPreview, DISABLED_RenderEverySkin) {
    const char* env = std::getenv("ZORBLY_SKIN_PREVIEW_DIR");
    std::string dir = env && *env ? env : "/tmp/zorbly-skins";
    // ZORBLY_SKIN_PREVIEW_SCALE=2 renders at full reference size for close looks.
    if (const char* scale = std::getenv("ZORBLY_SKIN_PREVIEW_SCALE")) {
        int k = std::max(1, std::atoi(scale));
        kPreviewW *= k;
        kPreviewH *= k;
    }
    std::vector<std::string> ids;
    {
        World w;
        World::Scope s(w);
        for (const auto& skin : SkinManager::instance().skinProperties) ids.push_back(skin.ID);
    }
    // Each skin as it comes, and with "Patterns" on.
    for (const auto& id : ids)
        for (bool patterns : {false, true}) RenderSkin(id, dir, patterns);
}
