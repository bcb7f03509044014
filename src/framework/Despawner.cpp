/*
 * Checks its parent each update and despawns it when it is an active particle effect that is no
 * longer alive.
 */
#include "framework/Despawner.h"

#include "engine/Effects.h"
#include "framework/GPoolManager.h"

void Despawner::onUpdate() {
    auto* effect = dynamic_cast<engine::ParticleEmitter*>(parent());
    if (effect && effect->activeInHierarchy() && !effect->IsAlive()) GPoolManager::Despawn(effect);
}
