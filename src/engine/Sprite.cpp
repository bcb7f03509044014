/*
 * Turns world-space sprites and texts into draw commands; those without content or with almost no
 * opacity add none.
 */
#include "engine/Sprite.h"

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
    return transformedBounds(worldMatrix(), mesh->bounds());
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
    // A fontSize of 4.85 gives 77.6 px, which the scale above turns back into 0.485 world units,
    // 0.1 per unit of fontSize.
    c.fontPx = fontSize * 0.1f * 160.f;
    c.align = align;
    out.commands.push_back(std::move(c));
}

}  // namespace engine
