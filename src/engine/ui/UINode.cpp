#include "engine/ui/UINode.h"

#include "engine/Camera.h"

namespace engine {

// Margins become a centre shift and a size change: left 10 and right 30 in a parent 100 wide give
// width 60, shifted by -10, so it spans 10 to 70.
UINode& UINode::stretch(float left, float right, float bottom, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    sizeDelta = {-(left + right), -(bottom + top)};
    return *this;
}

UINode& UINode::place(Vec2 anchor, Vec2 position, Vec2 sz) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    sizeDelta = sz;
    return *this;
}

UINode* UINode::parentUI() const {
    Node* p = parent();
    // A parent that is not UI ends the chain, so the node is sized against the reference canvas.
    return (p && p->isUI()) ? static_cast<UINode*>(p) : nullptr;
}

Vec2 UINode::size() const {
    const UINode* p = parentUI();
    return sizeIn(p ? p->size() : Vec2{Camera::kRefWidth, Camera::kRefHeight});
}

Vec2 UINode::sizeIn(Vec2 ps) const {
    // Equal anchors make sizeDelta the size itself; spread anchors make it an addition to the
    // span.
    return {(anchorMax.x - anchorMin.x) * ps.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * ps.y + sizeDelta.y};
}

Rect UINode::localRect() const {
    return rectOfSize(size());
}

Rect UINode::rectOfSize(Vec2 s) const {
    return {-s.x * pivot.x, -s.y * pivot.y, s.x, s.y};
}

Affine UINode::localMatrix() const {
    const UINode* p = parentUI();
    if (!p) {
        // A canvas root sits with its lower-left corner at the canvas origin.
        return Affine::translate(size().x * pivot.x, size().y * pivot.y);
    }
    return localMatrixIn(p->localRect());
}

Affine UINode::localMatrixIn(const Rect& pr) const {
    Vec2 amin{pr.x + anchorMin.x * pr.w, pr.y + anchorMin.y * pr.h};
    Vec2 amax{pr.x + anchorMax.x * pr.w, pr.y + anchorMax.y * pr.h};
    Vec2 pos =
        amin + Vec2{(amax.x - amin.x) * pivot.x, (amax.y - amin.y) * pivot.y} + anchoredPosition;
    // Scale applies first, then rotation, then the move. localRect puts the pivot at the origin,
    // so both turn and scale about it.
    return Affine::translate(pos.x, pos.y) * Affine::rotate(localRotation()) *
           Affine::scale(localScale().x, localScale().y);
}

Rect UINode::canvasRect() const {
    return transformedBounds(worldMatrix(), localRect());
}

bool UINode::effectivelyInteractable() const {
    for (const UINode* n = this; n; n = n->parentUI())
        if (!n->interactable) return false;
    return true;
}

bool UINode::effectivelyBlocksRaycasts() const {
    for (const UINode* n = this; n; n = n->parentUI())
        if (!n->blocksRaycasts) return false;
    return true;
}

float UINode::effectiveAlpha() const {
    float a = 1;
    for (const UINode* n = this; n; n = n->parentUI()) a *= n->groupAlpha;
    return a;
}

float UINode::effectiveTextScale() const {
    float s = 1;
    for (const UINode* n = this; n && !n->keepsTextSize; n = n->parentUI()) s *= n->textScale;
    return s;
}

void UINode::drawUI(DrawList&, const Affine&, float) const {}

void UINode::pointerDown() {
    if (onPointerDown) onPointerDown();
}
void UINode::pointerUp(bool inside) {
    // The release is reported before the click, which needs the pointer to be still inside.
    if (onPointerUp) onPointerUp();
    if (inside && onClick) onClick();
}
void UINode::drag(Vec2) {
    if (onDrag) onDrag();
}

Canvas::Canvas(std::string name) : UINode(std::move(name)) {
    anchorMin = {0, 0};
    // Equal anchors keep the canvas at its reference size whatever its parent measures.
    anchorMax = {0, 0};
    pivot = {0.5f, 0.5f};
    sizeDelta = {Camera::kRefWidth, Camera::kRefHeight};
}

}  // namespace engine
