#pragma once
// World-space drawables: a tinted mesh sprite and a text, both with a sorting order.
#include <memory>
#include <string>

#include "engine/Node.h"
#include "engine/render/DrawList.h"

namespace engine {

/// A node that draws itself in world space; higher sorting orders draw on top.
class WorldDrawable : public Node {
  public:
    using Node::Node;
    int sortingOrder = 0;
    bool visible = true;
    Color color = Color::white();
    /// Append this node's drawing (world space; the caller converts to canvas).
    virtual void draw(DrawList& out, const Affine& toCanvas) const = 0;
    bool wantsUpdate() const override { return false; }
    const WorldDrawable* asWorldDrawable() const override { return this; }
    float alpha() const { return color.a; }
    void setAlpha(float a) { color.a = a; }
};

class SpriteRenderer : public WorldDrawable {
  public:
    explicit SpriteRenderer(std::string name = "Sprite", std::shared_ptr<const Mesh> mesh = {})
        : WorldDrawable(std::move(name)), mesh(std::move(mesh)) {}
    std::shared_ptr<const Mesh> mesh;
    void draw(DrawList& out, const Affine& toCanvas) const override;
    /// World-space bounding box of the mesh (axis-aligned).
    Rect worldBounds() const;
};

class TextRenderer : public WorldDrawable {
  public:
    explicit TextRenderer(std::string name = "Text") : WorldDrawable(std::move(name)) {}
    std::string text;
    /// Font size in world terms: the em square is fontSize x 0.1 world units.
    float fontSize = 4.85f;
    TextAlign align = TextAlign::Center;
    void draw(DrawList& out, const Affine& toCanvas) const override;
};

}  // namespace engine
