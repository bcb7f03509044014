/*
 * Builds animations that drive one value of a node, such as an anchor, its scale or an opacity,
 * towards a target. Each DO function passes a getter and a setter to valueTween(), which registers
 * the tween in the node's world, or the current one, under the node's address; killing and
 * counting use that same key. The lambdas hold references to the node, so a tween must not outlive
 * it.
 */
#include "engine/NodeTweens.h"

#include <cstdlib>
#include <memory>

#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/World.h"
#include "engine/ui/Widgets.h"

namespace engine {

TweenManager& tweensFor(const Node& node) {
    World* w = node.world() ? node.world() : World::current();
    if (!w) {
        logLine("tween on '" + node.name() + "' outside any world");
        std::abort();
    }
    return w->tweens;
}

// Unlike in tweensFor(), having no world is no error here: there is nothing to stop, so the answer
// is 0.
int killTweens(const Node& node, bool complete) {
    World* w = node.world() ? node.world() : World::current();
    return w ? w->tweens.kill(tweenKey(node), complete) : 0;
}

int tweenCount(const Node& node) {
    World* w = node.world() ? node.world() : World::current();
    return w ? w->tweens.countOf(tweenKey(node)) : 0;
}

namespace {
// One value of a node from where it stands when the tween begins to `to`.
template <class T, class Get, class Set>
Tween& valueTween(Node& node, T to, float duration, Get get, Set set) {
    Tween& t = tweensFor(node).add(tweenKey(node), duration);
    auto from = std::make_shared<T>(get());
    // The start value is read again when the tween begins, since the node may have changed after
    // the call; the shared pointer lets apply see the new value.
    t.onBegin = [from, get] { *from = get(); };
    t.apply = [from, to, set](float e) { set(lerp(*from, to, e)); };
    return t;
}
}  // namespace

Tween& DOAnchorMin(UINode& r, Vec2 to, float d) {
    return valueTween(
        r, to, d, [&r] { return r.anchorMin; }, [&r](Vec2 v) { r.anchorMin = v; });
}

Tween& DOAnchorMax(UINode& r, Vec2 to, float d) {
    return valueTween(
        r, to, d, [&r] { return r.anchorMax; }, [&r](Vec2 v) { r.anchorMax = v; });
}

Tween& DOAnchorPos(UINode& r, Vec2 to, float d) {
    return valueTween(
        r, to, d, [&r] { return r.anchoredPosition; }, [&r](Vec2 v) { r.anchoredPosition = v; });
}

Tween& DOScale(Node& n, float to, float d) {
    return valueTween(
        n, Vec2{to, to}, d, [&n] { return n.localScale(); }, [&n](Vec2 v) { n.setLocalScale(v); });
}

Tween& DOFade(Image& i, float to, float d) {
    return valueTween(
        i, to, d, [&i] { return i.color.a; }, [&i](float a) { i.color.a = a; });
}

Tween& DOFade(Label& l, float to, float d) {
    return valueTween(
        l, to, d, [&l] { return l.color.a; }, [&l](float a) { l.color.a = a; });
}

Tween& DOFade(WorldDrawable& s, float to, float d) {
    return valueTween(
        s, to, d, [&s] { return s.color.a; }, [&s](float a) { s.color.a = a; });
}

Tween& DOGroupFade(UINode& g, float to, float d) {
    return valueTween(
        g, to, d, [&g] { return g.groupAlpha; }, [&g](float a) { g.groupAlpha = a; });
}

}  // namespace engine
