#pragma once
// Callbacks are optional almost everywhere (popups, ads, tweens); this keeps the
// "call it if someone gave one" check in one place.
#include <functional>
#include <type_traits>
#include <utility>

class ActionExtension {
  public:
    /// Calls `action` if it holds a target.
    static void Execute(const std::function<void()>& action) {
        if (action) action();
    }

    /// Calls `action(arg)` if it holds a target. T is taken from `arg`, so a lambda can be
    /// passed directly.
    template <typename T>
    static void Execute(const std::type_identity_t<std::function<void(T)>>& action, T arg) {
        if (action) action(std::move(arg));
    }
};
