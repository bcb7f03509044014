#pragma once
// What the keyboard's and a game controller's keys mean to the game. The window and the
// automation driver both turn SDL's key codes and controller buttons into keys here, so a
// script's key is the window's.
#include <cstdint>
#include <optional>

#include "engine/Input.h"

namespace engine {

/// The key an SDL key code (with its modifier state) stands for, or none.
std::optional<Key> keyFromSdl(int32_t keycode, uint16_t modifiers);
/// The key an SDL game controller button stands for, or none.
std::optional<Key> keyFromControllerButton(int button);

/// A controller stick's axis as direction keys: one key each time the stick is pushed past
/// the threshold, and none again until it has come back near the middle.
class StickKeys {
  public:
    /// `value` in SDL's range (-32768..32767); the key it gives, if any.
    std::optional<Key> move(int value, Key negative, Key positive);

  private:
    int side_ = 0;
};

}  // namespace engine
