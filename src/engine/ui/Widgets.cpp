#include "engine/ui/Widgets.h"

#include <algorithm>

#include "engine/World.h"
#include "engine/render/RichText.h"

namespace engine {

void Image::drawUI(DrawList& out, const Affine& m, float alpha) const {
    Color c = color;
    c.a *= alpha;
    if (c.a <= 0.001f) return;
    Rect r = localRect();
    Affine center = m * Affine::translate(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
    if (!picture.empty()) {
        DrawCommand d;
        d.kind = DrawCommand::PictureKind;
        d.picture = picture;
        d.transform = m;
        d.pictureBox = r;
        d.cornerRadius = cornerRadius;
        d.tint = c;
        out.commands.push_back(std::move(d));
        return;
    }
    if (mesh) {
        Rect b = mesh->bounds();
        float sx = b.w > 0 ? r.w / b.w : 1, sy = b.h > 0 ? r.h / b.h : 1;
        if (preserveAspect) sx = sy = std::min(sx, sy);
        DrawCommand d;
        d.mesh = mesh;
        d.transform = center * Affine::scale(sx, sy) *
                      Affine::translate(-(b.x + b.w * 0.5f), -(b.y + b.h * 0.5f));
        d.tint = c;
        out.commands.push_back(std::move(d));
        return;
    }
    if (cacheSize_.x != r.w || cacheSize_.y != r.h || cacheRadius_ != cornerRadius) {
        cache_ = cornerRadius > 0 ? shapes::roundedRect(r.w, r.h, cornerRadius, 8)
                                  : shapes::rect(r.w, r.h);
        cacheSize_ = {r.w, r.h};
        cacheRadius_ = cornerRadius;
        rim_.reset();
    }
    if (shadow > 0) {
        DrawCommand s;
        s.mesh = cache_;
        s.transform = center * Affine::translate(0, -shadow);
        // Under an opaque body only a rim of the shadow shows: draw just that. Not for shapes
        // whose round ends meet (pills, discs), small anyway, where the rim's thin tips would
        // not come out quite like the shadow's.
        const float straight = r.h / 2 - std::min({cornerRadius, r.w / 2, r.h / 2});
        if (c.a >= 1.f && straight > shadow + 6) {
            if (!rim_ || rimDrop_ != shadow) {
                const float hw = r.w / 2, hh = r.h / 2;
                rim_ = shapes::shadowRim(
                    cornerRadius > 0
                        ? shapes::roundedRectOutline(r.w, r.h, cornerRadius, 8)
                        : std::vector<Vec2>{{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}},
                    shadow);
                rimDrop_ = shadow;
            }
            s.mesh = rim_;
            s.transform = center;  // the rim is made in place
        }
        s.tint = Color(0, 0, 0, 0.25f * c.a);
        out.commands.push_back(s);
    }
    DrawCommand d;
    d.mesh = cache_;
    d.transform = center;
    d.tint = c;
    out.commands.push_back(std::move(d));
}

text_measure::Fitted Label::drawnText() const {
    const float scale = effectiveTextScale();
    if (scale == 1.f) return {text, fontPx};
    const Rect r = localRect();
    if (fittedFrom_ != text || fittedPx_ != fontPx || fittedScale_ != scale || fittedW_ != r.w ||
        fittedH_ != r.h) {
        // Never smaller than without the scale: a text that did not fit before is no worse.
        fitted_ =
            text_measure::fit(text, fontPx * scale, std::min(fontPx, fontPx * scale), r.w, r.h);
        fittedFrom_ = text;
        fittedPx_ = fontPx;
        fittedScale_ = scale;
        fittedW_ = r.w;
        fittedH_ = r.h;
    }
    return fitted_;
}

void Label::drawUI(DrawList& out, const Affine& m, float alpha) const {
    Color c = color;
    c.a *= alpha;
    if (text.empty() || c.a <= 0.001f) return;
    const text_measure::Fitted shown = drawnText();
    Rect r = localRect();
    float x = align == TextAlign::Left    ? r.x
              : align == TextAlign::Right ? r.x + r.w
                                          : r.x + r.w / 2;
    DrawCommand d;
    d.kind = DrawCommand::TextKind;
    d.transform = m * Affine::translate(x, r.y + r.h * 0.5f);
    d.tint = c;
    d.text = shown.text;
    d.fontPx = shown.fontPx;
    d.align = align;
    d.boxWidth = r.w;
    out.commands.push_back(std::move(d));
}

void Icon::drawUI(DrawList& out, const Affine& m, float alpha) const {
    Color c = color;
    c.a *= alpha;
    if (!glyph || c.a <= 0.001f) return;
    Rect r = localRect();
    DrawCommand d;
    d.kind = DrawCommand::TextKind;
    d.transform = m * Affine::translate(r.x + r.w / 2, r.y + r.h / 2);
    d.tint = c;
    d.text = richtext::utf8(glyph);
    d.fontPx = std::min(r.w, r.h) * fill;
    d.align = TextAlign::Center;
    d.boxWidth = r.w;
    out.commands.push_back(std::move(d));
}

Button::Button(std::string name, Color c) : Image(std::move(name), c) {}

Button::~Button() {
    if (World* w = world()) w->tweens.kill(&punchKey_);
}

void Button::Punch() {
    if (clickPunch <= 0) return;
    World* w = world() ? world() : World::current();
    if (!w) return;
    // A quick second click replaces the running swing, so two tweens never set the scale at once.
    w->tweens.kill(&punchKey_);
    const float amount = clickPunch;
    // Up and back in one smooth swing, on real time so paused screens still answer.
    Tween& t = w->tweens.add(&punchKey_, 0.18f);
    t.SetEase(Ease::Linear).SetUpdate(true);
    // With linear easing e runs evenly from 0 to 1; for an amount of 0.1 the scale goes 1, 1.1 at
    // the midpoint, then back to 1.
    t.apply = [this, amount](float e) { setLocalScale(1 + amount * std::sin(3.14159265f * e)); };
    t.OnComplete([this] { setLocalScale(1.f); });
}

void Button::pointerDown() {
    pressed_ = true;
    for (auto& f : pressListeners) f();
    UINode::pointerDown();
}

void Button::pointerUp(bool inside) {
    // Cleared wherever the release happens, so a pointer that slid off doesn't leave the button
    // drawn as pressed.
    pressed_ = false;
    UINode::pointerUp(inside);
    if (inside) {
        Punch();
        auto listeners = clickListeners;  // a listener may add or clear listeners
        for (auto& f : listeners) f();
    }
}

void Button::drawUI(DrawList& out, const Affine& m, float alpha) const {
    // A pressed button shrinks a touch and darkens, as players expect from a real button.
    if (pressed_) {
        Rect r = localRect();
        Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
        // Shrinks about the rectangle's centre; without the two translations an off-centre pivot
        // would make the button shift sideways.
        Affine press = m * Affine::translate(c.x, c.y) * Affine::scale(0.96f, 0.96f) *
                       Affine::translate(-c.x, -c.y);
        Image::drawUI(out, press, alpha);
        if (!out.commands.empty()) {
            Color& t = out.commands.back().tint;
            t = Color(t.r * 0.85f, t.g * 0.85f, t.b * 0.85f, t.a);
        }
        return;
    }
    Image::drawUI(out, m, alpha * (effectivelyInteractable() ? 1.f : 0.6f));
}

ScrollView::ScrollView(std::string name) : Image(std::move(name), Color::clear()) {
    clipChildren = true;
    content_ = add<UINode>("Content");
    // Anchored and pivoted at the top edge and as wide as the view, so position 0 shows the top
    // and a larger y moves the content up, revealing what lies below.
    content_->anchorMin = {0, 1};
    content_->anchorMax = {1, 1};
    content_->pivot = {0.5f, 1};
    content_->sizeDelta = {0, 1000};
}

float ScrollView::normalizedPosition() const {
    // The range is how far the content overhangs: 1000 high in a view of 600 gives 400, so y = 100
    // reads 0.25. Content that fits reads 0.
    float range = content_->size().y - size().y;
    return range > 0 ? std::clamp(content_->anchoredPosition.y / range, 0.f, 1.f) : 0.f;
}

void ScrollView::setNormalizedPosition(float v) {
    float range = std::max(0.f, content_->size().y - size().y);
    content_->anchoredPosition.y = std::clamp(v, 0.f, 1.f) * range;
    // Otherwise leftover momentum would carry the content away from the position just set.
    velocity_ = 0;
}

void ScrollView::clampContent() {
    // The floor of 0 keeps std::clamp's bounds in order and pins content shorter than the view to
    // the top.
    float range = std::max(0.f, content_->size().y - size().y);
    content_->anchoredPosition.y = std::clamp(content_->anchoredPosition.y, 0.f, range);
}

void ScrollView::drag(Vec2 delta) {
    content_->anchoredPosition.y += delta.y;
    clampContent();
    float dt = world() ? world()->time.unscaledDeltaTime : 1.f / 60;
    // Speed in canvas pixels per real second: 10 pixels in a 1/60 s frame give 600. A zero-length
    // frame gives 0 instead of a division by zero.
    velocity_ = dt > 0 ? delta.y / dt : 0;
    UINode::drag(delta);
}

void ScrollView::pointerUp(bool inside) {
    Image::pointerUp(inside);
}

void ScrollView::onUpdate() {
    if (!world() || world()->input.held) return;
    if (std::fabs(velocity_) < 5) {
        velocity_ = 0;
        return;
    }
    float dt = world()->time.unscaledDeltaTime;
    content_->anchoredPosition.y += velocity_ * dt;
    // Raising to dt makes the decay independent of frame rate: 600 falls to 30 after one second,
    // however many frames that took.
    velocity_ *= std::pow(0.05f, dt);  // momentum dies down within a second or so
    clampContent();
}

}  // namespace engine
