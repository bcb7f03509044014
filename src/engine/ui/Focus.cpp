#include "engine/ui/Focus.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"

namespace engine {

namespace {
void collect(const World& world, const Node* n, std::vector<UINode*>& out) {
    if (!n->activeInHierarchy()) return;
    if (n->isUI()) {
        auto* u = const_cast<UINode*>(static_cast<const UINode*>(n));
        if ((dynamic_cast<const Button*>(u) || u->onClick) && isPressable(world, *u))
            out.push_back(u);
    }
    for (auto& c : n->children()) collect(world, c.get(), out);
}
}  // namespace

bool isPressable(const World& world, const UINode& element) {
    if (!element.activeInHierarchy() || !element.effectivelyInteractable()) return false;
    for (const Node* n = world.raycast(element.canvasRect().center()); n; n = n->parent())
        if (n == &element) return true;
    return false;
}

std::vector<UINode*> pressableElements(const World& world, const Node& under) {
    std::vector<UINode*> out;
    collect(world, &under, out);
    return out;
}

std::vector<UINode*> inReadingOrder(std::vector<UINode*> elements) {
    // Elements whose centres lie within this many canvas pixels of height share a row.
    constexpr float kRow = 40;
    std::stable_sort(elements.begin(), elements.end(), [](const UINode* a, const UINode* b) {
        const Vec2 ca = a->canvasRect().center(), cb = b->canvasRect().center();
        if (std::abs(ca.y - cb.y) > kRow) return ca.y > cb.y;  // the canvas is y-up
        return ca.x < cb.x;
    });
    return elements;
}

void pressLikeATap(UINode& element) {
    element.pointerDown();
    element.pointerUp(true);
}

FocusRing::FocusRing(std::string name) : UINode(std::move(name)) {
    blocksRaycasts = false;
    raycastTarget = false;
    anchorMin = anchorMax = {0, 0};
    setActive(false);
}

void FocusRing::follow(const UINode* target) {
    if (!target) {
        setActive(false);
        return;
    }
    const Rect r = target->canvasRect();
    anchoredPosition = r.center();
    sizeDelta = {r.w + 2 * margin, r.h + 2 * margin};
    setActive(true);
}

void FocusRing::drawUI(DrawList& out, const Affine& toCanvas, float alpha) const {
    const Vec2 s = size();
    if (s.x <= 2 * thickness || s.y <= 2 * thickness) return;
    // Round like the pills it goes around, however tall they are.
    const float radius = std::min(s.x, s.y) / 2;
    auto mesh = std::make_shared<Mesh>();
    mesh->addBand(shapes::roundedRectOutline(s.x, s.y, radius, 10),
                  shapes::roundedRectOutline(s.x - 2 * thickness, s.y - 2 * thickness,
                                             std::max(radius - thickness, 0.f), 10),
                  Color::white(), Color::white());
    DrawCommand d;
    d.kind = DrawCommand::MeshKind;
    d.mesh = std::move(mesh);
    const Rect r = localRect();
    d.transform = toCanvas * Affine::translate(r.x + r.w / 2, r.y + r.h / 2);
    d.tint = color;
    d.tint.a *= alpha;
    out.commands.push_back(std::move(d));
}

}  // namespace engine
