#pragma once
// The framework's scene-lasting components (ads, tracking, the support desk): the existing
// instance, else one found in the scene, else a new object named after the type, kept among
// the objects that survive scene loads.
#include "engine/World.h"
#include "framework/MonoSingleton.h"

namespace AFramework {

template <class T>
class SingletonMono : public MonoSingleton<T> {
  public:
    static T& instance() {
        if (T* t = MonoSingleton<T>::TryInstance()) return *t;
        T* made = engine::World::current()->persistentRoot().template add<T>();
        MonoSingleton<T>::registerInstance(made);
        return *made;
    }
    /// The instance if there is one, without making it.
    static T* existing() { return MonoSingleton<T>::TryInstance(); }

  protected:
    /// Call from the component's destructor so a later lookup does not see a dead object.
    static void forget(T* self) { MonoSingleton<T>::unregisterInstance(self); }
};

}  // namespace AFramework
