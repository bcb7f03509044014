#pragma once
// The UI canvas's elements: images, labels, buttons and scroll views.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/TextMeasure.h"
#include "engine/ui/UINode.h"

namespace engine {

/// A filled rectangle (optionally rounded), a mesh scaled to fit the rectangle, or a picture
/// file fitted into it.
class Image : public UINode {
  public:
    explicit Image(std::string name = "Image", Color c = Color::white())
        : UINode(std::move(name)), color(c) {
        raycastTarget = true;
    }
    Color color;
    float cornerRadius = 0;  ///< canvas pixels
    /// Optional picture mesh, in a unit box (-0.5..0.5), stretched over the rectangle.
    std::shared_ptr<const Mesh> mesh;
    /// With a mesh: keep its aspect ratio inside the rectangle.
    bool preserveAspect = true;
    /// Optional picture file (PNG, JPEG, ...), drawn in place of the body: fitted with its
    /// aspect kept, corners rounded by `cornerRadius`, tinted by `color`. A file that does
    /// not load draws nothing.
    std::string picture;
    /// A soft drop shadow below the body.
    float shadow = 0;
    void drawUI(DrawList& out, const Affine& toCanvas, float alpha) const override;
    void setAlpha(float a) { color.a = a; }

  private:
    mutable std::shared_ptr<const Mesh> cache_, rim_;
    mutable float rimDrop_ = -1;
    mutable Vec2 cacheSize_{-1, -1};
    mutable float cacheRadius_ = -1;
};

class Label : public UINode {
  public:
    explicit Label(std::string name = "Label", std::string t = {}, float px = 48)
        : UINode(std::move(name)), text(std::move(t)), fontPx(px) {}
    std::string text;
    float fontPx;  ///< em size in canvas pixels
    Color color = Color::white();
    TextAlign align = TextAlign::Center;
    void drawUI(DrawList& out, const Affine& toCanvas, float alpha) const override;
    void setAlpha(float a) { color.a = a; }
    /// The text and em size as drawn: under a text scale, grown and fitted to the box.
    text_measure::Fitted drawnText() const;

  private:
    // The last fit, kept while nothing it depends on changes.
    mutable text_measure::Fitted fitted_;
    mutable std::string fittedFrom_;
    mutable float fittedPx_ = -1, fittedScale_ = 0, fittedW_ = 0, fittedH_ = 0;
};

/// One glyph of the icon font, as large as the element's shorter side allows.
class Icon : public UINode {
  public:
    explicit Icon(std::string name = "Icon", uint32_t glyph = 0, Color c = Color::white())
        : UINode(std::move(name)), glyph(glyph), color(c) {}
    uint32_t glyph;
    Color color;
    /// Em size as a share of the shorter side.
    float fill = 1.f;
    void drawUI(DrawList& out, const Affine& toCanvas, float alpha) const override;
    void setAlpha(float a) { color.a = a; }
};

/// A clickable image: darkens while pressed, ignores the pointer when not interactable.
class Button : public Image {
  public:
    explicit Button(std::string name = "Button", Color c = Color::white());
    ~Button() override;
    /// Size of the scale punch a click gives (0.1: up by a tenth and back); 0 for none.
    float clickPunch = 0;
    /// Play the punch now (also used by owners whose press is not a click).
    void Punch();
    /// Listeners called on a click (press and release inside while interactable).
    std::vector<std::function<void()>> clickListeners;
    /// Listeners called when the pointer goes down on the button while interactable.
    std::vector<std::function<void()>> pressListeners;
    void addListener(std::function<void()> f) { clickListeners.push_back(std::move(f)); }
    bool pressed() const { return pressed_; }
    bool handlesPointer() const override { return true; }
    void pointerDown() override;
    void pointerUp(bool inside) override;
    void drawUI(DrawList& out, const Affine& toCanvas, float alpha) const override;

  private:
    bool pressed_ = false;
    char punchKey_ = 0;  ///< the punch's tween key, so other animations of the node survive it
};

/// A vertical scroll view: its child "Content" moves with the dragging pointer, clipped to the
/// view, and keeps a little momentum.
class ScrollView : public Image {
  public:
    explicit ScrollView(std::string name = "ScrollView");
    UINode* content() const { return content_; }
    /// 0 at the top, 1 at the bottom of the content.
    float normalizedPosition() const;
    void setNormalizedPosition(float v);
    void drag(Vec2 delta) override;
    void pointerUp(bool inside) override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }
    bool handlesPointer() const override { return true; }

  private:
    void clampContent();
    UINode* content_;
    float velocity_ = 0;
};

}  // namespace engine
