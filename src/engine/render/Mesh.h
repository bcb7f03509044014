#pragma once
// Coloured triangle meshes in local units: the bodies, icons and frames of the game are drawn
// from these, tinted per sprite.
#include <memory>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct Mesh {
    std::vector<Vec2> positions;
    std::vector<Color> colors;  ///< one per vertex, multiplied by the sprite's tint
    std::vector<int> indices;
    Rect bounds() const;

    /// Append a triangle fan around `center` through `ring` (closed).
    void addFan(Vec2 center, const std::vector<Vec2>& ring, Color c = Color::white(),
                Color rim = Color::white());
    /// Append a filled convex or star-shaped polygon.
    void addPolygon(const std::vector<Vec2>& outline, Color c = Color::white());
    /// Append a band between two closed outlines of equal length.
    void addBand(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, Color co,
                 Color ci);
    /// Append a thick polyline (open), e.g. for strokes of an icon.
    void addStroke(const std::vector<Vec2>& points, float width, Color c = Color::white(),
                   bool closed = false);
    void append(const Mesh& m, Affine t = {});
};

namespace shapes {
/// Outline of a rounded rectangle centred at the origin.
std::vector<Vec2> roundedRectOutline(float w, float h, float radius, int cornerSegments = 6);
std::vector<Vec2> circleOutline(float r, int segments = 32, Vec2 c = {});
std::shared_ptr<const Mesh> rect(float w, float h);
std::shared_ptr<const Mesh> roundedRect(float w, float h, float radius, int cornerSegments = 6);
/// Rounded rectangle with a lighter top and darker bottom, for a soft glossy body.
std::shared_ptr<const Mesh> roundedRectShaded(float w, float h, float radius, Color top,
                                              Color bottom);
std::shared_ptr<const Mesh> circle(float r, int segments = 32);
std::shared_ptr<const Mesh> ring(float r, float thickness, int segments = 40);
std::shared_ptr<const Mesh> star(int points, float outer, float inner);
/// What shows of a drop shadow under an opaque body: the convex `outline` moved down by
/// `drop`, less the part the outline itself covers (a rim along the bottom). Drawn in place
/// of a whole second body, it puts the same pixels on screen for a fraction of the area.
std::shared_ptr<const Mesh> shadowRim(const std::vector<Vec2>& outline, float drop);
/// A soft round glow: opaque centre fading to transparent rim.
std::shared_ptr<const Mesh> glow(float r, int segments = 24);
}  // namespace shapes

}  // namespace engine
