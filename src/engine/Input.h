#pragma once
// The first pointer only: the mouse on the desktop, the first finger on a phone.
#include <vector>

#include "engine/Math.h"

namespace engine {

enum class PointerEventType { Down, Move, Up };

struct PointerEvent {
    PointerEventType type;
    Vec2 canvas;  ///< reference canvas point (y-up)
};

struct Input {
    bool held = false;  ///< the pointer is down
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    Vec2 canvasPosition;  ///< last known pointer point on the reference canvas
    std::vector<PointerEvent> queued;

    void push(PointerEventType t, Vec2 canvas) { queued.push_back({t, canvas}); }
};

}  // namespace engine
