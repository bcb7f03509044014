#include "engine/KeyMap.h"

#include <SDL.h>

namespace engine {

const char* keyName(Key k) {
    switch (k) {
        case Key::Left:
            return "left";
        case Key::Right:
            return "right";
        case Key::Up:
            return "up";
        case Key::Down:
            return "down";
        case Key::Confirm:
            return "confirm";
        case Key::Back:
            return "back";
        case Key::Next:
            return "next";
        case Key::Previous:
            return "previous";
    }
    return "?";
}

std::optional<Key> keyFromSdl(int32_t keycode, uint16_t modifiers) {
    switch (keycode) {
        case SDLK_LEFT:
        case SDLK_a:
            return Key::Left;
        case SDLK_RIGHT:
        case SDLK_d:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_SPACE:
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Confirm;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_TAB:
            return (modifiers & KMOD_SHIFT) ? Key::Previous : Key::Next;
        default:
            return std::nullopt;
    }
}

std::optional<Key> keyFromControllerButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Key::Right;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Key::Down;
        case SDL_CONTROLLER_BUTTON_A:
            return Key::Confirm;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_START:
            return Key::Back;
        default:
            return std::nullopt;
    }
}

std::optional<Key> StickKeys::move(int value, Key negative, Key positive) {
    // Half-way out counts as a push; the stick must come back within a fifth before the next,
    // so a stick resting near the threshold does not chatter.
    constexpr int kPush = 16000, kRest = 6500;
    if (side_ == 0 && value <= -kPush) {
        side_ = -1;
        return negative;
    }
    if (side_ == 0 && value >= kPush) {
        side_ = 1;
        return positive;
    }
    if (side_ != 0 && value > -kRest && value < kRest) side_ = 0;
    return std::nullopt;
}

}  // namespace engine
