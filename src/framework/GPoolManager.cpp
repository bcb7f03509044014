/*
 * Hands out copies of templates and takes them back for reuse, building a new copy when the
 * template has none parked. Spawn finds the template's pool, gets a copy through take and moves it
 * to the world's root; Despawn finds the list that holds the copy, and park brings it back under
 * the manager. A copy sits in one list at a time, parked or handed out. The bulk calls go through
 * Despawn, so park is the one way back.
 */
#include "framework/GPoolManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/World.h"

namespace {
struct PoolHolder {
    GPoolManager* pool = nullptr;
};
}  // namespace

GPoolManager& GPoolManager::instance() {
    engine::World* w = engine::World::current();
    // The pointer lives in the world's services, so a new world starts with its own manager. A
    // world must be current.
    auto& holder = w->services.get<PoolHolder>();
    if (!holder.pool) holder.pool = w->root().add<GPoolManager>();
    return *holder.pool;
}

engine::Node* GPoolManager::take(ObjectPool& pool) {
    engine::Node* copy = nullptr;
    if (!pool.objectPool.empty()) {
        copy = pool.objectPool.back();
        pool.objectPool.pop_back();
    } else {
        auto made = pool.prefab->instantiate();
        if (!made) return nullptr;
        // Switched off before it joins the tree, so it does not wake up under the manager; Spawn
        // switches it on.
        made->setActive(false);
        copy = addChild(std::move(made));
    }
    pool.spawned.push_back(copy);
    return copy;
}

engine::Node* GPoolManager::Spawn(const engine::Prefab* prefab) {
    if (!prefab) {
        engine::logLine("Error Unable Spawn null Object");
        return nullptr;
    }
    GPoolManager& self = instance();
    engine::Node* copy = nullptr;
    for (auto& pool : self.m_Pools)
        if (pool.prefab == prefab) {
            copy = self.take(pool);
            break;
        }
    if (!copy) {
        self.m_Pools.push_back({prefab, {}, {}});
        copy = self.take(self.m_Pools.back());
    }
    if (!copy) return nullptr;
    // Detach first, then activate: the copy wakes up as a top-level object.
    copy->setParent(&copy->world()->root(), false);
    copy->setActive(true);
    return copy;
}

void GPoolManager::park(ObjectPool& pool, size_t i) {
    engine::Node* obj = pool.spawned[i];
    pool.spawned.erase(pool.spawned.begin() + static_cast<long>(i));
    obj->setActive(false);
    obj->setParent(this, false);
    pool.objectPool.push_back(obj);
}

void GPoolManager::Despawn(engine::Node* object) {
    if (!object) {
        engine::logLine("Error Unable Despawn null Object");
        return;
    }
    GPoolManager& self = instance();
    bool found = false;
    for (auto& pool : self.m_Pools) {
        // A copy given back twice is no longer in a spawned list, so the second call logs a line
        // and does not park it again.
        auto it = std::find(pool.spawned.begin(), pool.spawned.end(), object);
        if (it == pool.spawned.end()) continue;
        found = true;
        self.park(pool, static_cast<size_t>(it - pool.spawned.begin()));
    }
    if (!found) engine::logLine("Unknown Despawn Object");
}

void GPoolManager::DespawnAll(const engine::Prefab* prefab) {
    if (!prefab) {
        engine::logLine("Error Unable Despawn null Object");
        return;
    }
    GPoolManager& self = instance();
    for (auto& pool : self.m_Pools) {
        if (pool.prefab != prefab) continue;
        // Despawn erases from pool.spawned, so the loop walks a copy of the list; erasing from the
        // list being walked would break the iteration.
        self.m_Buffer = pool.spawned;
        for (engine::Node* n : self.m_Buffer) Despawn(n);
        self.m_Buffer.clear();
        return;
    }
    engine::logLine("Unknown Despawn Object");
}

void GPoolManager::DespawnEverything() {
    GPoolManager& self = instance();
    for (auto& pool : self.m_Pools) {
        self.m_Buffer = pool.spawned;
        for (engine::Node* n : self.m_Buffer) Despawn(n);
    }
    self.m_Buffer.clear();
}

std::vector<engine::Node*> GPoolManager::SpawnedOf(const engine::Prefab* prefab) {
    // Returned by value, so the caller may despawn while walking the result.
    for (auto& pool : instance().m_Pools)
        if (pool.prefab == prefab) return pool.spawned;
    return {};
}
