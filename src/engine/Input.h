#pragma once
// The first pointer only: the mouse on the desktop, the first finger on a phone; and the keys
// of a keyboard or game controller, already turned into what they mean to a game.
#include <vector>

#include "engine/Math.h"

namespace engine {

enum class PointerEventType { Down, Move, Up };

struct PointerEvent {
    PointerEventType type;
    Vec2 canvas;  ///< reference canvas point (y-up)
};

/// A key's meaning: arrows or A/D, the D-pad or stick give the directions; Space, Enter or the
/// controller's A confirm; Escape, the device back key or the controller's B and Start go back;
/// Tab and Shift+Tab step through a screen's buttons.
enum class Key { Left, Right, Up, Down, Confirm, Back, Next, Previous };

/// The key's name in scripts and logs ("left", "confirm", ...).
const char* keyName(Key k);

struct Input {
    bool held = false;  ///< the pointer is down
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    Vec2 canvasPosition;  ///< last known pointer point on the reference canvas
    std::vector<PointerEvent> queued;

    /// Keys pressed this frame, in order; taken from `queuedKeys` as the frame starts.
    std::vector<Key> keys;
    std::vector<Key> queuedKeys;

    void push(PointerEventType t, Vec2 canvas) { queued.push_back({t, canvas}); }
    void push(Key k) { queuedKeys.push_back(k); }
};

}  // namespace engine
