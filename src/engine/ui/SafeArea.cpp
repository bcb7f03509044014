/*
 * Finds the outermost canvas above the element and stretches the element within its safe margins;
 * without one, nothing changes.
 */
#include "engine/ui/SafeArea.h"

namespace engine {

void SafeArea::apply() {
    const Canvas* canvas = nullptr;
    for (const UINode* n = parentUI(); n; n = n->parentUI())
        if (auto* c = dynamic_cast<const Canvas*>(n)) canvas = c;
    if (!canvas) return;
    stretch(canvas->safeLeft, canvas->safeRight, canvas->safeBottom, canvas->safeTop);
}

}  // namespace engine
