#pragma once
// The patterns of the "Patterns" option: one simple motif per colour of a skin's table, so
// players who cannot tell two block colours apart still tell the blocks apart. Drawn as
// meshes in white, clipped to the block's rounded body, for the tint to colour.
#include <memory>

#include "engine/Math.h"
#include "engine/render/Mesh.h"

namespace block_patterns {

/// One motif for each of the thirteen colours a skin's numbers cycle through.
inline constexpr int kCount = 13;

/// The motif of colour `group` (wrapped into 0..kCount-1). Its bounds are the block body's,
/// so a widget that fits a mesh to its box places it exactly over the body.
std::shared_ptr<const engine::Mesh> pattern(int group);
/// A short name for messages and previews ("stripes", "dots", ...).
const char* name(int group);

/// The tint of a motif over a body whose digits are drawn in `digits`: the digits' own colour,
/// faint, so the motif reads as part of the block and the digits keep most of their contrast.
engine::Color tint(const engine::Color& digits, bool onPicture = false);
/// How much of the digits' colour the motif mixes into the body.
inline constexpr float kStrength = 0.2f;
/// The band across the middle that holds the digits (half its height), and the share of the
/// motif's strength in it.
inline constexpr float kBandHalf = 0.17f;
inline constexpr float kBandStrength = 0.35f;
/// On a picture skin's faces, whose own features compete with it, the motif is stronger.
inline constexpr float kPictureStrength = 0.34f;

}  // namespace block_patterns
