#pragma once
// The class-level `instance` of a scene-lasting component: the one live component of its type
// in the current world, looked up the first time and cached there.
#include <atomic>
#include <cstdint>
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
        // A world without one (a headless one without services) is asked often: search it
        // only while one exists somewhere, and again only once new nodes joined.
        if (!slot.ptr && alive().load(std::memory_order_relaxed) > 0 &&
            slot.missedAt != w->nodesJoined()) {
            slot.ptr = search(w->root());
            slot.missedAt = slot.ptr ? kNever : w->nodesJoined();
        }
        return slot.ptr;
    }
    /// The live instance; the scene must have one (a missing one aborts with its name).
    static T& instance() {
        T* t = TryInstance();
        if (!t) engine::fatal(std::string("no live ") + typeid(T).name() + " in this world");
        return *t;
    }

  protected:
    MonoSingleton() { alive().fetch_add(1, std::memory_order_relaxed); }
    MonoSingleton(const MonoSingleton&) : MonoSingleton() {}
    ~MonoSingleton() { alive().fetch_sub(1, std::memory_order_relaxed); }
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
    /// Components of this type alive in any world (worlds run on several threads).
    static std::atomic<int>& alive() {
        static std::atomic<int> n{0};
        return n;
    }
    static constexpr uint64_t kNever = ~uint64_t{0};
    struct Slot {
        T* ptr = nullptr;
        uint64_t missedAt = kNever;  ///< nodesJoined() when the last search found none
    };
    static T* search(engine::Node& n) {
        if (auto* t = dynamic_cast<T*>(&n)) return t;
        for (auto& c : n.children())
            if (T* t = search(*c)) return t;
        return nullptr;
    }
};
