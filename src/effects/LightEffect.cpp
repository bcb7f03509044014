#include "effects/LightEffect.h"

#include <cmath>
#include <string>

#include "engine/NodeTweens.h"
#include "engine/World.h"
#include "engine/render/Mesh.h"

using namespace engine;

LightEffect::LightEffect(std::string name) : Image(std::move(name)) {
    raycastTarget = false;
}

void LightEffect::begin() {
    started_ = true;
    World& w = *world();
    setLocalScale(1);
    loopTime = loopTime + w.rng.value() * 0.5f * loopTime;
    counter_ = w.rng.value() * loopTime;
    initialPosition_ = anchoredPosition;
    initialSize_ = sizeDelta;
    sizeDelta = {0, 0};
}

void LightEffect::onUpdate() {
    // It starts on its first frame, once its place and size are laid out.
    if (!started_) {
        begin();
        return;
    }
    counter_ += world()->time.unscaledDeltaTime;
    if (counter_ <= loopTime) return;
    counter_ = 0;
    twinkle();
}

void LightEffect::twinkle() {
    World& w = *world();
    ++twinkles_;
    killTweens(*this);
    // A uniform point in the circle: the root of the radius keeps the centre from crowding.
    const float r = randomRange * std::sqrt(w.rng.value());
    const float a = w.rng.value() * 6.2831853f;
    anchoredPosition = initialPosition_ + Vec2{r * std::cos(a), r * std::sin(a)};
    sizeDelta = {0, 0};
    const Vec2 peak = initialSize_ * (minSize + w.rng.value() * (maxSize - minSize));
    auto& grow = tweensFor(*this).add(tweenKey(*this), duration);
    grow.apply = [this, peak](float e) { sizeDelta = peak * e; };
    grow.SetUpdate(true);
    auto& shrink = tweensFor(*this).add(tweenKey(*this), duration);
    shrink.apply = [this, peak](float e) { sizeDelta = peak * (1 - e); };
    shrink.SetDelay(duration).SetUpdate(true);
}

void ButtonLights::AddLights(UINode& holder, int count) {
    static const auto star = shapes::star(4, 0.5f, 0.14f);
    // Spread along the rectangle in a gentle zigzag, so the lights frame its label rather
    // than cover it; each twinkles within its own neighbourhood.
    const Vec2 size = holder.size();
    for (int i = 0; i < count; ++i) {
        auto* light = holder.add<LightEffect>("Light" + std::to_string(i));
        light->mesh = star;
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.5f;
        const float y = (i % 2 == 0 ? 0.5f : -0.5f) * size.y;
        light->place({0.5f, 0.5f}, {(t - 0.5f) * size.x, y}, {84, 84});
        light->randomRange = 30;
    }
}
