#pragma once
// One way for game folders to reach each other: an interface per consumer, looked up in the
// current world's services. Every interface's own virtual bodies are its null behaviour, so
// a caller never tests for null: until a feature provides itself, its hook does nothing and
// answers the safe default.
#include <memory>

#include "engine/Services.h"

namespace core {

namespace detail {
template <class I>
struct HookSlot {
    std::shared_ptr<I> impl;
};
}  // namespace detail

/// The provider of interface I in the current world, or I's null behaviour.
template <class I>
I& hook() {
    auto& slot = engine::Services::current().get<detail::HookSlot<I>>();
    if (!slot.impl) slot.impl = std::make_shared<I>();
    return *slot.impl;
}

/// Make `impl` the provider of I in the current world (null restores the null behaviour).
template <class I>
void provide(std::shared_ptr<I> impl) {
    engine::Services::current().get<detail::HookSlot<I>>().impl = std::move(impl);
}

/// A scene object that provides I while it lives: registered without ownership, withdrawn by
/// `withdraw` (call it from the destructor) unless something else has taken its place.
template <class I>
void provideUnowned(I* impl) {
    provide<I>(std::shared_ptr<I>(impl, [](I*) {}));
}
template <class I>
void withdraw(I* impl) {
    engine::Services* services = engine::Services::tryCurrent();
    if (!services) return;  // the world is already gone
    auto* slot = services->find<detail::HookSlot<I>>();
    if (slot && slot->impl.get() == impl) slot->impl.reset();
}

}  // namespace core
