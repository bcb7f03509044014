// The engine-dependent helpers of ExtensionMethods: colours, layout and panel slides.
#include "engine/NodeTweens.h"
#include "engine/Sprite.h"
#include "engine/ui/Widgets.h"
#include "framework/ExtensionMethods.h"

using engine::Vec2;

void ExtensionMethods::SetAlpha(engine::Image& image, float alpha) {
    image.color.a = alpha;
}
void ExtensionMethods::SetAlpha(engine::Label& label, float alpha) {
    label.color.a = alpha;
}
void ExtensionMethods::SetAlpha(engine::WorldDrawable& d, float alpha) {
    d.color.a = alpha;
}

void ExtensionMethods::SetColorWithOutAlpha(engine::Image& image, engine::Color c) {
    // The argument is worked out before the assignment, so the old opacity is still there to carry
    // over; the alpha that comes in with `c` is dropped.
    image.color = c.withAlpha(image.color.a);
}
void ExtensionMethods::SetColorWithOutAlpha(engine::Label& label, engine::Color c) {
    label.color = c.withAlpha(label.color.a);
}
void ExtensionMethods::SetColorWithOutAlpha(engine::WorldDrawable& d, engine::Color c) {
    d.color = c.withAlpha(d.color.a);
}

void ExtensionMethods::UpdateAnchorPosY(engine::UINode& rect, float y) {
    rect.anchoredPosition.y = y;
}

namespace {
// The step away from the resting place, in anchor units with y pointing up: Top gives (0, 1), Left
// gives (-1, 0).
Vec2 slideOffset(eDirection direction) {
    const float o = ExtensionMethods::SLIDE_OFFSET;
    switch (direction) {
        case eDirection::Left:
            return {-o, 0};
        case eDirection::Right:
            return {o, 0};
        case eDirection::Top:
            return {0, o};
        case eDirection::Bottom:
            return {0, -o};
    }
    // Reached when a number outside the enum was cast to eDirection: the panel then stays in
    // place.
    return {0, 0};
}

// Both anchors travel together on real time, so panels keep moving while the game is paused.
engine::Tween& anchorTween(engine::UINode& rect, bool upper, Vec2 to, float duration, float delay,
                           engine::Ease ease, const ExtensionMethods::AnimationCurve& curve) {
    engine::Tween& t =
        upper ? engine::DOAnchorMax(rect, to, duration) : engine::DOAnchorMin(rect, to, duration);
    t.SetDelay(delay).SetUpdate(true);
    if (curve) {
        t.SetEase(engine::Ease::Linear);
        // The tween outlives this call, so the closure owns the old apply and a copy of the curve.
        // The ease is Linear so that the curve gets raw progress: if it returns 0.25 at p = 0.5,
        // the anchor is a quarter of the way at half time.
        t.apply = [inner = std::move(t.apply), curve](float p) { inner(curve(p)); };
    } else {
        t.SetEase(ease);
    }
    return t;
}
}  // namespace

void ExtensionMethods::Show(engine::UINode& rect, eDirection direction, Vec2 posMin, Vec2 posMax,
                            std::function<void()> callback, AnimationCurve curve, engine::Ease ease,
                            float duration, float delay) {
    rect.setActive(true);
    rect.setLocalScale(1.f);
    // Earlier slides must stop before the anchors are set, or a running one would write its own
    // values over the new start.
    engine::killTweens(rect);
    Vec2 off = slideOffset(direction);
    // Both anchors get the same offset, so the panel keeps its size. From the Left, with a rest at
    // (0, 0) and (1, 1), it starts at (-1, 0) and (0, 1).
    rect.anchorMin = posMin + off;
    rect.anchorMax = posMax + off;
    anchorTween(rect, false, posMin, duration, delay, ease, curve);
    engine::Tween& upper = anchorTween(rect, true, posMax, duration, delay, ease, curve);
    if (callback) upper.OnComplete(std::move(callback));
}

void ExtensionMethods::Hide(engine::UINode& rect, eDirection direction, Vec2 posMin, Vec2 posMax,
                            std::function<void()> callback, engine::Ease ease, AnimationCurve curve,
                            float delay, float duration) {
    engine::killTweens(rect);
    Vec2 off = slideOffset(direction);
    // The stopped slide may have left the anchors halfway, so the start is set afresh.
    rect.anchorMin = posMin;
    rect.anchorMax = posMax;
    engine::Tween& lower = anchorTween(rect, false, posMin + off, duration, delay, ease, curve);
    anchorTween(rect, true, posMax + off, duration, delay, ease, curve);
    if (callback) lower.OnComplete(std::move(callback));
}
