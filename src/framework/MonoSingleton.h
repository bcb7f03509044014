#pragma once
// The class-level `instance` of a scene-lasting component: the one live component of its type
// in the current world, looked up the first time and cached there.
#include <functional>

#include <string>
#include <typeinfo>

#include "engine/Log.h"
#include "engine/World.h"

template <class T>
class MonoSingleton {
  public:
    /// The live instance, or null when the scene has none.
    static T* TryInstance() {
        engine::World* w = engine::World::current();
        if (!w) return nullptr;
        auto& slot = w->services.get<Slot>();
        if (!slot.ptr) slot.ptr = search(w->root());
        return slot.ptr;
    }
    /// The live instance; the scene must have one (a missing one aborts with its name).
    static T& instance() {
        T* t = TryInstance();
        if (!t) engine::fatal(std::string("no live ") + typeid(T).name() + " in this world");
        return *t;
    }

  protected:
    /// Components register themselves so the lookup is free.
    static void registerInstance(T* self) {
        if (engine::World* w = engine::World::current()) w->services.get<Slot>().ptr = self;
    }
    static void unregisterInstance(T* self) {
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
