#pragma once
// Our own pictures for what no icon glyph covers, drawn as meshes in a unit box (-0.5..0.5)
// so an image stretches them over its rectangle. They carry their own colours; an image's
// colour tints them (white keeps them as drawn).
#include <memory>

#include "engine/render/Mesh.h"

namespace pictures {
using MeshPtr = std::shared_ptr<const engine::Mesh>;
/// A pink piggy bank in profile with a coin slot on its back.
MeshPtr PiggyBank();
/// A claw hammer, head up and to the right.
MeshPtr Hammer();
/// A spanner, jaws up and to the left.
MeshPtr Spanner();
/// The colours that carry each tool's outline: the hammer's handle and head, the spanner's
/// steel.
inline constexpr engine::Color HAMMER_HANDLE = engine::Color::hex(0xc8884a);
inline constexpr engine::Color HAMMER_HEAD = engine::Color::hex(0xb8c2cc);
inline constexpr engine::Color SPANNER_BODY = engine::Color::hex(0xc4ccd6);
/// A round red badge with a white video camera: a video can be watched here.
MeshPtr VideoBadge();
/// A radiant burst of rays, white, for the reward flash.
MeshPtr Rays(int count);
}  // namespace pictures
