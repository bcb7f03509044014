#include "gameplay/BoardParts.h"

#include <cmath>

#include "core/Constant.h"
#include "engine/Tweens.h"
#include "framework/ExtensionMethods.h"
#include "framework/PowerOfTwo.h"
#include "skins/BlockArt.h"
#include "skins/BoardTheme.h"

using namespace engine;

NotBlock::NotBlock() : Node("NotBlock") {
    body = add<SpriteRenderer>("Body", block_art::shine());
    body->sortingOrder = 0;
    numberText = add<TextRenderer>("Number");
    numberText->sortingOrder = 1;
    body->color.a = numberText->color.a = 0;
}

void NotBlock::Hide() {
    setLocalPosition({0, 1000, 0});
}

void NotBlock::Show(float x, float y, bool isDrag) {
    world()->tweens.kill(body);
    world()->tweens.kill(numberText);
    if (isDrag) {
        body->color.a = numberText->color.a = 0.5f;
    } else {
        body->color.a = numberText->color.a = 0;
        tw::Fade(body, 0.5f, 0.05f).SetDelay(0.17f);
        tw::Fade(numberText, 0.5f, 0.05f).SetDelay(0.17f);
    }
    setLocalPosition({x, y, 0});
}

void NotBlock::DoAnimShoot(float duration) {
    world()->tweens.kill(body);
    world()->tweens.kill(numberText);
    tw::Fade(body, 0, duration);
    tw::Fade(numberText, 0, duration);
}

void NotBlock::SetNumber(double v) {
    numberText->text = ExtensionMethods::ConvertToSmallText(v, 4);
    numberText->fontSize = numberText->text.size() < 4 ? Constant::BIG_FONT_SIZE : 4.25f;
    numberText->visible = !board_theme::isSpriteSkin();
    int c = AFramework::ExactExponent(v) - 1;
    if (v == -1) c = -1;
    body->color = board_theme::blockColor(c).withAlpha(body->color.a);
    numberText->color = board_theme::textColor(c).withAlpha(numberText->color.a);
}

VerticalLine::VerticalLine() : Node("VerticalLine") {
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

void VerticalLine::Hide() {
    world()->tweens.kill(bright);
    bright->color.a = 0;
}

void VerticalLine::UpdateTheme() {
    line->color = board_theme::verticalLine();
    bright->color = board_theme::brightLine().withAlpha(bright->color.a);
}

MovingLine::MovingLine(float w, float h) : SpriteRenderer("MovingLine"), width_(w), height_(h) {}

void MovingLine::onUpdate() {
    offset = std::fmod(offset + 0.05f, 1.f);
}

void MovingLine::draw(DrawList& out, const Affine& toCanvas) const {
    // Dashes that march along x as the offset advances.
    auto m = std::make_shared<Mesh>();
    const int dashes = 14;
    float step = width_ / dashes;
    for (int i = -1; i <= dashes; ++i) {
        float x0 = -width_ / 2 + (i + offset) * step;
        float x1 = x0 + step * 0.55f;
        x0 = std::max(x0, -width_ / 2);
        x1 = std::min(x1, width_ / 2);
        if (x1 <= x0) continue;
        m->addPolygon(
            {{x0, -height_ / 2}, {x1, -height_ / 2}, {x1, height_ / 2}, {x0, height_ / 2}});
    }
    DrawCommand c;
    c.mesh = m;
    c.transform = toCanvas * worldMatrix();
    c.tint = color;
    out.commands.push_back(std::move(c));
}

PreviewText::PreviewText() : TextRenderer("PreviewText") {
    text = "NEXT";
    fontSize = 2.6f;
}

void PreviewText::onEnable() {
    color = board_theme::previewText().withAlpha(color.a);
}
