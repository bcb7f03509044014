#pragma once
// The framework's scene-lasting components (ads, tracking, the support desk): the existing
// instance, else one found in the scene, else a new object named after the type, kept among
// the objects that survive scene loads.
#include "engine/World.h"

namespace AFramework {

template <class T>
class SingletonMono {
public:
    static T& instance() {
        engine::World* w = engine::World::current();
        auto& slot = w->services.get<Slot>();
        if (slot.ptr) return *slot.ptr;
        slot.ptr = search(w->root());
        if (!slot.ptr) slot.ptr = w->persistentRoot().add<T>();
        return *slot.ptr;
    }
    /// The instance if there is one, without making it.
    static T* existing() {
        engine::World* w = engine::World::current();
        if (!w) return nullptr;
        auto& slot = w->services.get<Slot>();
        if (!slot.ptr) slot.ptr = search(w->root());
        return slot.ptr;
    }

protected:
    /// Call from the component's destructor so a later lookup does not see a dead object.
    static void forget(T* self) {
        if (engine::World* w = engine::World::current()) {
            auto& slot = w->services.get<Slot>();
            if (slot.ptr == self) slot.ptr = nullptr;
        }
    }

private:
    struct Slot {
        T* ptr = nullptr;
    };
    static T* search(engine::Node& n) {
        if (auto* t = dynamic_cast<T*>(&n)) return t;
        for (auto& c : n.children())
            if (T* t = search(*c)) return t;
        return nullptr;
    }
};

}  // namespace AFramework
