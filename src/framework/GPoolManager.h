#pragma once
// The object pool: blocks, effects, flying diamonds and list rows are taken from it and given
// back instead of being made and destroyed each time.
#include <memory>
#include <vector>

#include "engine/Node.h"
#include "engine/Prefab.h"

/// One pool per template: parked copies and the copies handed out.
struct ObjectPool {
    const engine::Prefab* prefab = nullptr;
    std::vector<engine::Node*> objectPool;  ///< parked, inactive copies (a stack)
    std::vector<engine::Node*> spawned;     ///< copies handed out
};

class GPoolManager : public engine::Node {
  public:
    GPoolManager() : Node("GPoolManager") {}
    bool wantsUpdate() const override { return false; }

    /// The pool manager of the current world, made on first use.
    static GPoolManager& instance();

    /// Take a copy of `prefab`: active, without a parent (top level). Null for a null template.
    static engine::Node* Spawn(const engine::Prefab* prefab);
    template <class T>
    static T* Spawn(const engine::Prefab* prefab) {
        return dynamic_cast<T*>(Spawn(prefab));
    }
    /// Give a copy back.
    static void Despawn(engine::Node* object);
    /// Give back every handed-out copy of one template.
    static void DespawnAll(const engine::Prefab* prefab);
    /// Give back every handed-out copy of every template.
    static void DespawnEverything();
    /// Copies of `prefab` currently handed out (empty when it has no pool).
    static std::vector<engine::Node*> SpawnedOf(const engine::Prefab* prefab);

    std::vector<ObjectPool> m_Pools;

  private:
    engine::Node* take(ObjectPool& pool);
    void park(ObjectPool& pool, size_t spawnedIndex);
    std::vector<engine::Node*> m_Buffer;
};
