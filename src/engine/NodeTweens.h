#pragma once
// Ready-made value animations for nodes: anchors, positions and opacity. Every animation is
// keyed on its node, so killTweens(node) stops all of them and a node that goes away takes
// its animations with it. The node must be in a world (or a world must be current).
#include "engine/Math.h"
#include "engine/Tween.h"

namespace engine {

class Node;
class UINode;
class Image;
class Label;
class WorldDrawable;

/// The animation manager of the node's world, or of the current world.
TweenManager& tweensFor(const Node& node);
/// The key under which the helpers below register a node's animations.
inline const void* tweenKey(const Node& node) {
    return &node;
}
/// Stop every animation of the node; with `complete`, jump each to its end first.
int killTweens(const Node& node, bool complete = false);
/// Number of live animations of the node.
int tweenCount(const Node& node);

Tween& DOAnchorMin(UINode& rect, Vec2 to, float duration);
Tween& DOAnchorMax(UINode& rect, Vec2 to, float duration);
Tween& DOAnchorPos(UINode& rect, Vec2 to, float duration);
/// Uniform scale of a node.
Tween& DOScale(Node& node, float to, float duration);
/// Opacity of the element's own colour.
Tween& DOFade(Image& image, float to, float duration);
Tween& DOFade(Label& label, float to, float duration);
Tween& DOFade(WorldDrawable& drawable, float to, float duration);
/// Opacity of the element as a fadeable group (its whole subtree).
Tween& DOGroupFade(UINode& group, float to, float duration);

}  // namespace engine
