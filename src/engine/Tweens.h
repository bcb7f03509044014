#pragma once
// Shortcuts for the value animations the game uses most: move, scale, rotate, fade, colour and
// UI anchors. Each starts from the value the target has when the tween begins and is keyed on
// its node (the anchor and fade helpers are shared with the screens, in NodeTweens.h).
#include "engine/NodeTweens.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/ui/UINode.h"

namespace engine::tw {

inline Tween& LocalMove(Node* n, Vec3 to, float d) {
    auto& t = n->world()->tweens.add(n, d);
    auto from = std::make_shared<Vec3>();
    t.onBegin = [n, from] { *from = n->localPosition(); };
    t.apply = [n, from, to](float e) { n->setLocalPosition(lerp(*from, to, e)); };
    return t;
}
inline Tween& Move(Node* n, Vec3 to, float d) {
    auto& t = n->world()->tweens.add(n, d);
    auto from = std::make_shared<Vec3>();
    t.onBegin = [n, from] { *from = n->position(); };
    t.apply = [n, from, to](float e) { n->setPosition(lerp(*from, to, e)); };
    return t;
}
inline Tween& Scale(Node* n, float to, float d) {
    auto& t = n->world()->tweens.add(n, d);
    auto from = std::make_shared<Vec2>();
    t.onBegin = [n, from] { *from = n->localScale(); };
    t.apply = [n, from, to](float e) { n->setLocalScale(lerp(*from, Vec2{to, to}, e)); };
    return t;
}
inline Tween& Rotate(Node* n, float toDeg, float d) {
    auto& t = n->world()->tweens.add(n, d);
    auto from = std::make_shared<float>();
    t.onBegin = [n, from] { *from = n->localRotation(); };
    t.apply = [n, from, toDeg](float e) { n->setLocalRotation(lerp(*from, toDeg, e)); };
    return t;
}
/// Fade a drawable's alpha.
inline Tween& Fade(WorldDrawable* n, float to, float d) {
    return DOFade(*n, to, d);
}
/// Change a drawable's colour (alpha included).
inline Tween& ColorTo(WorldDrawable* n, Color to, float d) {
    auto& t = n->world()->tweens.add(n, d);
    auto from = std::make_shared<Color>();
    t.onBegin = [n, from] { *from = n->color; };
    t.apply = [n, from, to](float e) { n->color = lerp(*from, to, e); };
    return t;
}
inline Tween& AnchorPos(UINode* n, Vec2 to, float d) {
    return DOAnchorPos(*n, to, d);
}
inline Tween& GroupFade(UINode* n, float to, float d) {
    return DOGroupFade(*n, to, d);
}
/// A call after `d` seconds, owned by `owner` (cancelled with its tweens).
inline Tween& DelayedCall(Node* owner, float d, std::function<void()> f) {
    auto& t = owner->world()->tweens.add(owner, d);
    t.OnComplete(std::move(f));
    return t;
}

}  // namespace engine::tw
