#pragma once
// A template object: the recipe the pool copies from.
#include <functional>
#include <memory>
#include <string>

#include "engine/Node.h"

namespace engine {

struct Prefab {
    std::string name;
    std::function<std::unique_ptr<Node>()> make;
    std::unique_ptr<Node> instantiate() const {
        auto n = make ? make() : nullptr;
        if (n) n->setName(name);
        return n;
    }
};

}  // namespace engine
