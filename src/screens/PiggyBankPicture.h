#pragma once
// Our own picture of the piggy bank (no icon covers it), drawn as meshes in a unit box so an
// image stretches it over its rectangle. It carries its own colours.
#include <memory>

#include "engine/render/Mesh.h"

namespace piggy_picture {
using MeshPtr = std::shared_ptr<const engine::Mesh>;
/// A pink piggy bank in profile, facing right, with a coin slot on its back.
MeshPtr Bank();
/// The same bank with diamonds heaped over its slot: a full bank.
MeshPtr FullBank();
}  // namespace piggy_picture
