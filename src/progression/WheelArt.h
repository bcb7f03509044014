#pragma once
// The spin wheel's pictures, drawn as meshes in canvas pixels around the wheel's centre (or
// a part's own pivot), and the element that draws such a mesh unscaled.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/ui/Widgets.h"

/// An image whose mesh is drawn in the element's own pixels around its centre, as it was
/// built, instead of being fitted to the rectangle. Its colour tints the mesh.
class MeshImage : public engine::Image {
  public:
    explicit MeshImage(std::string name, std::shared_ptr<const engine::Mesh> m = {},
                       engine::Color c = engine::Color::white());
    void drawUI(engine::DrawList& out, const engine::Affine& toCanvas, float alpha) const override;
};

namespace wheel_art {
using MeshPtr = std::shared_ptr<const engine::Mesh>;

/// The turning face: one wedge per colour, the first centred at the top and the others
/// clockwise after it, shaded lighter towards the centre, with thin separators.
MeshPtr Face(const std::vector<engine::Color>& sectors, float radius, engine::Color separator);
/// One white wedge of `degrees` centred on the top, for the landing highlight.
MeshPtr Sector(float radius, float degrees, float inner = 0);
/// The pegs on the sector boundaries, with a small shadow each.
MeshPtr Pegs(int count, float ringRadius, float pegRadius);
/// The outer frame of the wheel, white, shaded to be tinted.
MeshPtr Rim(float inner, float outer);
/// A round bulb: a soft halo around a bright core, white.
MeshPtr Bulb(float radius);
/// The centre cap.
MeshPtr Hub(float radius, engine::Color body, engine::Color ring);
/// The pointer, hinge at the origin, hanging down to its tip at (0, -length).
MeshPtr Pointer(float width, float length, engine::Color body, engine::Color shade);
/// A soft round shadow, black with falling alpha.
MeshPtr Shadow(float radius);
}  // namespace wheel_art
