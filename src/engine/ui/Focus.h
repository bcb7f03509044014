#pragma once
// Keyboard focus over the UI: the elements a tap would press, a press of one as a tap makes
// it, and the ring that shows which one Enter presses.
#include <vector>

#include "engine/ui/Widgets.h"

namespace engine {

class World;

/// The elements under `under` a tap at their centre would press now (buttons and anything
/// with a click: active, interactable, and on top at that point), in the order of the tree.
std::vector<UINode*> pressableElements(const World& world, const Node& under);
/// Whether a tap at the element's centre would press it now.
bool isPressable(const World& world, const UINode& element);
/// The same elements in reading order: rows from the top, left to right within a row.
std::vector<UINode*> inReadingOrder(std::vector<UINode*> elements);
/// Press and release the element as a tap inside it does: its own press and click operations.
void pressLikeATap(UINode& element);

/// A rounded outline drawn around the focused element, a little outside it; it never takes
/// the pointer. Lives on a canvas of its own above the screens.
class FocusRing : public UINode {
  public:
    explicit FocusRing(std::string name = "FocusRing");
    Color color = Color::white();
    float thickness = 10;  ///< canvas pixels
    float margin = 12;     ///< canvas pixels outside the element's rectangle
    /// Sit over `target` (hidden when null).
    void follow(const UINode* target);
    void drawUI(DrawList& out, const Affine& toCanvas, float alpha) const override;
};

}  // namespace engine
