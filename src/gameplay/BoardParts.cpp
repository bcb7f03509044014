#include "gameplay/BoardParts.h"

#include <algorithm>
#include <cmath>

#include "core/Constant.h"
#include "engine/Tweens.h"
#include "framework/ExtensionMethods.h"
#include "framework/PowerOfTwo.h"
#include "skins/BlockArt.h"
#include "skins/BlockPatterns.h"
#include "skins/BoardTheme.h"

using namespace engine;

NotBlock::NotBlock() : Node("NotBlock") {
    body = add<SpriteRenderer>("Body", block_art::shine());
    body->sortingOrder = 0;
    pattern = add<SpriteRenderer>("Pattern");
    pattern->sortingOrder = 0;
    pattern->visible = false;
    numberText = add<TextRenderer>("Number");
    numberText->sortingOrder = 1;
    body->color.a = numberText->color.a = 0;
}

// Hiding parks the node far above the board instead of disabling it; isShown tests for y below
// 500, so the two values belong together.
void NotBlock::Hide() {
    setLocalPosition({0, 1000, 0});
}

void NotBlock::Show(float x, float y, bool isDrag) {
    world()->tweens.kill(body);
    world()->tweens.kill(pattern);
    world()->tweens.kill(numberText);
    const float patternAlpha = block_patterns::kStrength * kGhostTextAlpha;
    if (isDrag) {
        body->color.a = kGhostAlpha;
        pattern->color.a = patternAlpha;
        numberText->color.a = kGhostTextAlpha;
    } else {
        body->color.a = pattern->color.a = numberText->color.a = 0;
        tw::Fade(body, kGhostAlpha, 0.05f).SetDelay(0.17f);
        tw::Fade(pattern, patternAlpha, 0.05f).SetDelay(0.17f);
        tw::Fade(numberText, kGhostTextAlpha, 0.05f).SetDelay(0.17f);
    }
    setLocalPosition({x, y, 0});
}

void NotBlock::DoAnimShoot(float duration) {
    world()->tweens.kill(body);
    world()->tweens.kill(pattern);
    world()->tweens.kill(numberText);
    tw::Fade(body, 0, duration);
    tw::Fade(pattern, 0, duration);
    tw::Fade(numberText, 0, duration);
}

void NotBlock::SetNumber(double v) {
    numberText->text = ExtensionMethods::ConvertToSmallText(v, 4);
    numberText->fontSize = numberText->text.size() < 4 ? Constant::BIG_FONT_SIZE : 4.25f;
    numberText->visible = true;
    int c = AFramework::ExactExponent(v) - 1;
    if (v == -1) c = -1;
    body->color = board_theme::blockColor(c).withAlpha(body->color.a);
    numberText->color = board_theme::textColor(c).withAlpha(numberText->color.a);
    pattern->mesh = board_theme::patternFor(c);
    pattern->visible = pattern->mesh != nullptr;
    pattern->color = board_theme::textColor(c).withAlpha(pattern->color.a);
}

VerticalLine::VerticalLine() : Node("VerticalLine") {
    static_assert(kHalfLength == 4.65f, "the line's meshes are 9.3 long");
    line = add<SpriteRenderer>("Line", shapes::rect(0.05f, 9.3f));
    line->sortingOrder = -20;
    bright = add<SpriteRenderer>("Bright", [] {
        auto m = std::make_shared<Mesh>();
        // A soft glow band, brightest on the line itself.
        m->addBand({{-0.5f, -4.65f}, {-0.5f, 4.65f}}, {{0, -4.65f}, {0, 4.65f}}, Color(1, 1, 1, 0),
                   Color(1, 1, 1, 0.35f));
        m->addPolygon({{-0.04f, -4.65f}, {0.04f, -4.65f}, {0.04f, 4.65f}, {-0.04f, 4.65f}});
        m->addBand({{0, -4.65f}, {0, 4.65f}}, {{0.5f, -4.65f}, {0.5f, 4.65f}},
                   Color(1, 1, 1, 0.35f), Color(1, 1, 1, 0));
        return std::shared_ptr<const Mesh>(m);
    }());
    bright->sortingOrder = -19;
    bright->color.a = 0;
}

void VerticalLine::Show() {
    world()->tweens.kill(bright);
    tw::Fade(bright, 1, 0.1f);
}

void VerticalLine::ShowUpTo(float worldTop) {
    // The beam rises from the launcher and ends where the landing hint sits.
    const float bottom = position().y - kHalfLength;
    // The lower bound keeps the beam at least 0.1 long when the hint is at or under its foot, and
    // the upper one stops it at the line's end.
    const float top = std::clamp(worldTop, bottom + 0.1f, position().y + kHalfLength);
    const float length = top - bottom;
    // The mesh is centred, so shortening it also means moving its middle. With the node at y 0 and
    // worldTop 2, the length is 6.65, the scale about 0.715 and the centre -1.325, which keeps the
    // foot at -4.65.
    bright->setLocalScale({1.f, length / (2 * kHalfLength)});
    bright->setLocalPosition({0, bottom + length / 2 - position().y, 0});
    Show();
}

void VerticalLine::Hide() {
    world()->tweens.kill(bright);
    bright->color.a = 0;
}

void VerticalLine::UpdateTheme() {
    line->color = board_theme::verticalLine();
    // Keeping the alpha means a theme change neither reveals a hidden beam nor cuts off a visible
    // one.
    bright->color = board_theme::brightLine().withAlpha(bright->color.a);
}

MovingLine::MovingLine(float w, float h) : SpriteRenderer("MovingLine"), width_(w), height_(h) {}

void MovingLine::onUpdate() {
    // 0.05 a frame at 60 frames per second, on game time: while the game stands still (home,
    // pause) the line does too, and the window need not redraw an idle screen for it.
    offset = std::fmod(offset + 3.f * world()->time.deltaTime, 1.f);
}

void MovingLine::draw(DrawList& out, const Affine& toCanvas) const {
    // Dashes march out from the middle to both ends, mirrored, so the line is symmetric in
    // every frame and both ends are cut alike.
    auto m = std::make_shared<Mesh>();
    const float half = width_ / 2;
    const int dashes = 7;  // per half
    const float step = half / dashes;
    // Starting at -1 supplies the dash that emerges from the middle. As offset wraps from 1 to 0,
    // each dash takes the place of the next index, so the pattern shows no jump.
    for (int i = -1; i <= dashes; ++i) {
        float x0 = (i + offset) * step + step * 0.225f;
        float x1 = x0 + step * 0.55f;
        // Clipping to the half's range cuts dashes at the middle and the end; those wholly outside
        // come out with x1 <= x0 and are skipped.
        x0 = std::max(x0, 0.f);
        x1 = std::min(x1, half);
        if (x1 <= x0) continue;
        for (float s : {1.f, -1.f})
            m->addPolygon({{s * x0, -height_ / 2},
                           {s * x1, -height_ / 2},
                           {s * x1, height_ / 2},
                           {s * x0, height_ / 2}});
    }
    DrawCommand c;
    c.mesh = m;
    c.transform = toCanvas * worldMatrix();
    c.tint = color;
    out.commands.push_back(std::move(c));
}

PreviewText::PreviewText() : TextRenderer("PreviewText") {
    // The launcher holds the block the next shot fires: the player's own block.
    text = "YOUR BLOCK";
    fontSize = 2.6f;
}

void PreviewText::onEnable() {
    color = board_theme::previewText().withAlpha(color.a);
}

Launcher::Launcher() : Node("Launcher") {
    disc = add<SpriteRenderer>("Disc", shapes::circle(0.78f, 48));
    disc->sortingOrder = -30;
    ring = add<SpriteRenderer>("Ring", shapes::ring(0.78f, 0.05f, 56));
    ring->sortingOrder = -29;
    label = add<PreviewText>();
    label->setLocalPosition({0, -1.05f, 0});
    label->color.a = 0.8f;
}

void Launcher::UpdateTheme() {
    // Drawn in the skin's text colour, which every skin keeps legible on its background.
    const Color text = board_theme::previewText();
    disc->color = text.withAlpha(0.07f);
    ring->color = text.withAlpha(0.32f);
    label->color = text.withAlpha(0.8f);
}
