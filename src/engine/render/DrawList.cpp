#include "engine/render/DrawList.h"

namespace engine {

namespace {
bool same(const Affine& a, const Affine& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}
bool same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool same(const std::shared_ptr<const Mesh>& a, const std::shared_ptr<const Mesh>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->positions == b->positions && a->colors == b->colors && a->indices == b->indices;
}
}  // namespace

bool sameDrawing(const DrawCommand& a, const DrawCommand& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case DrawCommand::MeshKind:
            return same(a.transform, b.transform) && a.tint == b.tint && same(a.mesh, b.mesh);
        case DrawCommand::TextKind:
            return same(a.transform, b.transform) && a.tint == b.tint && a.fontPx == b.fontPx &&
                   a.align == b.align && a.boxWidth == b.boxWidth && a.text == b.text;
        case DrawCommand::PictureKind:
            return same(a.transform, b.transform) && a.tint == b.tint &&
                   same(a.pictureBox, b.pictureBox) && a.cornerRadius == b.cornerRadius &&
                   a.picture == b.picture;
        case DrawCommand::ClipPush:
            return same(a.clip, b.clip);
        case DrawCommand::ClipPop:
            return true;
    }
    return false;
}

bool sameDrawing(const DrawList& a, const DrawList& b) {
    if (!(a.clearColor == b.clearColor) || a.commands.size() != b.commands.size()) return false;
    for (size_t i = 0; i < a.commands.size(); ++i)
        if (!sameDrawing(a.commands[i], b.commands[i])) return false;
    return true;
}

}  // namespace engine
