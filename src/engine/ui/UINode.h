#pragma once
// A UI element laid out by normalised anchors inside its parent's rectangle, in reference-canvas
// pixels (1080 x 1920, y-up). Every UI element can also act as a fadeable group (alpha,
// interactable, blocks raycasts for its whole subtree) and receive pointer events.
#include <functional>

#include "engine/Node.h"
#include "engine/render/DrawList.h"

namespace engine {

class UINode : public Node {
  public:
    explicit UINode(std::string name = "UI") : Node(std::move(name)) {}
    bool isUI() const override { return true; }
    bool wantsUpdate() const override { return false; }

    // --- layout ---
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    /// Fill the parent's rectangle (anchors 0..1, no offsets).
    UINode& stretch(float left = 0, float right = 0, float bottom = 0, float top = 0);
    /// Anchor at a normalised point of the parent with a fixed size.
    UINode& place(Vec2 anchor, Vec2 position, Vec2 size);

    /// The element's size in canvas pixels.
    Vec2 size() const;
    /// The element's rectangle in its own local space (origin at the pivot).
    Rect localRect() const;
    Affine localMatrix() const override;
    /// The same three given the parent's size or rectangle, for walks down the tree that
    /// carry them along instead of asking every ancestor again.
    Vec2 sizeIn(Vec2 parentSize) const;
    Rect rectOfSize(Vec2 size) const;
    Affine localMatrixIn(const Rect& parentRect) const;
    /// Rectangle in canvas space (axis-aligned bounds of the transformed rect).
    Rect canvasRect() const;

    // --- fadeable group ---
    float groupAlpha = 1.f;
    bool interactable = true;    ///< false: no element of this subtree reacts
    bool blocksRaycasts = true;  ///< false: pointer passes through this subtree
    bool raycastTarget = false;  ///< this element itself catches the pointer
    /// Labels of this subtree draw their text this much larger, fitted to their boxes.
    float textScale = 1.f;
    /// This subtree's texts keep their size whatever scale lies above (icon buttons).
    bool keepsTextSize = false;
    float effectiveTextScale() const;
    /// Clip children to this element's rectangle (scroll views).
    bool clipChildren = false;

    // --- pointer events (set by owners) ---
    std::function<void()> onPointerDown, onPointerUp, onDrag, onClick;
    /// Whether pointer events reach this element given groups above it.
    bool effectivelyInteractable() const;
    /// Whether this element takes pointer events itself; a press on an element that does not
    /// (an icon, a label) goes to the nearest ancestor that does.
    virtual bool handlesPointer() const {
        return onPointerDown || onPointerUp || onDrag || onClick;
    }
    bool effectivelyBlocksRaycasts() const;
    float effectiveAlpha() const;

    /// Append this element's own drawing (children are drawn by the renderer's walk).
    virtual void drawUI(DrawList& out, const Affine& toCanvas, float alpha) const;
    /// Called by the event system; default calls the std::function hooks.
    virtual void pointerDown();
    virtual void pointerUp(bool inside);
    virtual void drag(Vec2 delta);
    /// The parent UI element, or null at the canvas root.
    UINode* parentUI() const;
};

/// The root of a UI tree, covering the whole reference canvas.
class Canvas : public UINode {
  public:
    explicit Canvas(std::string name = "Canvas");
    int sortingOrder = 0;  ///< canvases draw in this order; world sprites sit at 0 between
    /// Safe area insets in canvas pixels (left, right, bottom, top).
    float safeLeft = 0, safeRight = 0, safeBottom = 0, safeTop = 0;
};

}  // namespace engine
