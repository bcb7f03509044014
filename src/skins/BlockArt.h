#pragma once
// The authored pictures of a block, drawn as meshes: body, crown, stars, infinity sign, ring,
// diamond and selection frame. Sizes are for a cell of 1.12 world units.
#include <memory>

#include "engine/render/Mesh.h"

namespace block_art {
constexpr float kBodySize = 1.04f;
std::shared_ptr<const engine::Mesh> body();
std::shared_ptr<const engine::Mesh> shine();
/// Crown drawn large; the block shows it at scale 0.17.
std::shared_ptr<const engine::Mesh> crown();
std::shared_ptr<const engine::Mesh> sparkle();
std::shared_ptr<const engine::Mesh> infinity();
std::shared_ptr<const engine::Mesh> infinityRing();
std::shared_ptr<const engine::Mesh> diamond();
std::shared_ptr<const engine::Mesh> glow();
std::shared_ptr<const engine::Mesh> selection();
std::shared_ptr<const engine::Mesh> streak();
}  // namespace block_art
