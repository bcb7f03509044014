#pragma once
// Pictures we draw for the skins: the block body, the infinity symbol, the magnitude overlays
// and the pet faces of the picture skins. All are sized for a block body of kBlockSize
// centred at the origin; the overlays are white at low alpha so they sit on any colour.
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Mesh.h"

namespace skinart {

using MeshPtr = std::shared_ptr<const engine::Mesh>;

/// Side of a block body in world units (a cell is 1.12).
inline constexpr float kBlockSize = 1.04f;
inline constexpr float kBlockRadius = 0.2f;

/// The number tag every pet picture wears between its eyes and its nose: 13 coats repeat
/// along the numbers, so the tag tells 2 from 16K. The board writes the number on it.
inline constexpr float kTagY = -0.02f;
inline constexpr float kTagWidth = 0.62f;
inline constexpr float kTagHeight = 0.27f;
/// The colour of the number on the tag.
inline constexpr engine::Color kTagText = engine::Color(0.16f, 0.11f, 0.08f, 1);
/// Em size of the tag's number, in the board's text units (a block's digits are 4.85).
inline constexpr float kTagFontSize = 2.5f;
inline constexpr float kTagFontSizeLong = 2.05f;

/// The part of `src` inside the convex, anticlockwise `outline` (triangles cut at its edges).
engine::Mesh ClipToConvex(const engine::Mesh& src, const std::vector<engine::Vec2>& outline);

/// The rounded block body, white, to be tinted with the block colour.
MeshPtr BlockBody();
/// The infinity symbol, white, about 0.8 x 0.4.
MeshPtr InfinitySymbol();

/// Overlay of numbers in the millions: fine diagonal stripes.
MeshPtr OverlayMillions();
/// Overlay of numbers in the billions: a lattice of dots.
MeshPtr OverlayBillions();
/// Overlays from 10^12 on, one per further group of three digits (repeating).
std::vector<MeshPtr> OverlaysBeyond();

/// The colours of one pet's coat.
struct Coat {
    engine::Color fur;    ///< the face, and the colour the digits sit on
    engine::Color mark;   ///< ears, patches and stripes
    engine::Color inner;  ///< inner ears, nose or muzzle
    engine::Color eye;
};

/// A cat face filling the block: pointed ears, eyes above the digits, nose and whiskers below.
MeshPtr CatPicture(const Coat& coat, int pattern);
/// A dog face filling the block: floppy ears, eyes above the digits, muzzle below.
MeshPtr DogPicture(const Coat& coat, int pattern);

}  // namespace skinart
