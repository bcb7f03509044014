#include "engine/Sprite.h"

#include <cfloat>

namespace engine {

void SpriteRenderer::draw(DrawList& out, const Affine& toCanvas) const {
    if (!mesh || color.a <= 0.001f) return;
    DrawCommand c;
    c.mesh = mesh;
    c.transform = toCanvas * worldMatrix();
    c.tint = color;
    out.commands.push_back(std::move(c));
}

Rect SpriteRenderer::worldBounds() const {
    if (!mesh) return {};
    Rect b = mesh->bounds();
    Affine m = worldMatrix();
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    for (Vec2 p : {Vec2{b.x, b.y}, Vec2{b.x + b.w, b.y}, Vec2{b.x, b.y + b.h},
                   Vec2{b.x + b.w, b.y + b.h}}) {
        Vec2 q = m.apply(p);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void TextRenderer::draw(DrawList& out, const Affine& toCanvas) const {
    if (text.empty() || color.a <= 0.001f) return;
    DrawCommand c;
    c.kind = DrawCommand::TextKind;
    // Text is laid out in canvas pixels: a local unit of 1/160 world unit.
    constexpr float kUnitsPerPx = 1.f / 160.f;
    c.transform = toCanvas * worldMatrix() * Affine::scale(kUnitsPerPx, kUnitsPerPx);
    c.tint = color;
    c.text = text;
    c.fontPx = fontSize * 0.1f * 160.f;
    c.align = align;
    out.commands.push_back(std::move(c));
}

}  // namespace engine
