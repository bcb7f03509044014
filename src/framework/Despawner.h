#pragma once
// Put on a pooled particle effect: gives the effect back to the pool once its particles died.
#include "engine/Node.h"

class Despawner : public engine::Node {
  public:
    Despawner() : Node("Despawner") {}
    void onUpdate() override;
};
