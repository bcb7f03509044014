#include "progression/WheelArt.h"

#include <cmath>

#include "engine/Math.h"

using engine::Affine;
using engine::Color;
using engine::Mesh;
using engine::Vec2;

namespace {
using engine::kPi;

// Angles count from the right: 0 degrees gives (radius, 0) and 90 degrees gives (0, radius), the
// top.
Vec2 polar(float radius, float degrees) {
    const float a = degrees * kPi / 180.f;
    return {radius * std::cos(a), radius * std::sin(a)};
}

// A ring of triangles between two arcs, coloured by the arc they touch. From the centre it is
// a fan: the software renderer drops triangles with two corners on one point.
void addArcBand(Mesh& m, float r0, float r1, float a0, float a1, Color c0, Color c1, int seg) {
    if (r0 <= 0) {
        std::vector<Vec2> arc;
        for (int i = 0; i <= seg; ++i)
            arc.push_back(
                polar(r1, a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(seg)));
        // The mesh may already hold other bands, so the indices start from its current size. With
        // seg = 2 and an empty mesh the triangles are (0, 1, 2) and (0, 2, 3), where 0 is the
        // centre.
        const int base = static_cast<int>(m.positions.size());
        m.positions.push_back({0, 0});
        m.colors.push_back(c0);
        for (Vec2 p : arc) {
            m.positions.push_back(p);
            m.colors.push_back(c1);
        }
        for (int i = 0; i < seg; ++i)
            m.indices.insert(m.indices.end(), {base, base + 1 + i, base + 2 + i});
        return;
    }
    const int base = static_cast<int>(m.positions.size());
    // There is one more pair of points than segments. On a full circle the last pair lies on the
    // first, which closes the ring without wrapping the indices.
    for (int i = 0; i <= seg; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(seg);
        m.positions.push_back(polar(r0, a));
        m.colors.push_back(c0);
        m.positions.push_back(polar(r1, a));
        m.colors.push_back(c1);
    }
    for (int i = 0; i < seg; ++i) {
        // Points alternate between inner and outer arc, so segment i starts at base + 2i. With
        // base 0, segment 1 becomes the triangles (2, 3, 5) and (2, 5, 4).
        const int k = base + 2 * i;
        m.indices.insert(m.indices.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
    }
}

// The white it blends towards takes the alpha of c, so only the brightness changes and a
// translucent colour stays as translucent.
Color lighter(Color c, float t) {
    return engine::lerp(c, Color::white().withAlpha(c.a), t);
}
Color darker(Color c, float t) {
    return engine::lerp(c, Color::black().withAlpha(c.a), t);
}

// Shares the same mesh under a const type; nothing is copied, and holders of the result cannot
// change it.
wheel_art::MeshPtr freeze(std::shared_ptr<Mesh> m) {
    return std::shared_ptr<const Mesh>(std::move(m));
}
}  // namespace

MeshImage::MeshImage(std::string name, std::shared_ptr<const Mesh> m, Color c)
    : Image(std::move(name), c) {
    mesh = std::move(m);
    raycastTarget = false;
}

void MeshImage::drawUI(engine::DrawList& out, const Affine& toCanvas, float alpha) const {
    Color c = color;
    // The element's own alpha and the one passed in multiply, and a result that is practically
    // invisible adds no draw command.
    c.a *= alpha;
    if (!mesh || c.a <= 0.001f) return;
    const engine::Rect r = localRect();
    engine::DrawCommand d;
    d.mesh = mesh;
    // Moves the mesh's origin to the centre of the rectangle without scaling: for x = -50 and w =
    // 100 the shift is 0. Resizing the element therefore does not resize the picture.
    d.transform = toCanvas * Affine::translate(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
    d.tint = c;
    out.commands.push_back(std::move(d));
}

namespace wheel_art {

MeshPtr Face(const std::vector<Color>& sectors, float radius, Color separator) {
    auto m = std::make_shared<Mesh>();
    const int n = static_cast<int>(sectors.size());
    // An empty list gives an empty mesh, not a null pointer, and keeps the step below from
    // dividing by zero.
    if (n == 0) return freeze(m);
    // With eight colours the step is 45 degrees: sector 0 spans 67.5 to 112.5 around the top, and
    // sector 2 is centred on 0, at the right.
    const float step = 360.f / static_cast<float>(n);
    for (int k = 0; k < n; ++k) {
        // Sector k sits k steps clockwise from the top.
        const float mid = 90.f - step * static_cast<float>(k);
        const Color c = sectors[static_cast<size_t>(k)];
        // Both bands use the same colour at 0.55 of the radius, so the shading runs on without a
        // visible seam.
        addArcBand(*m, 0, radius * 0.55f, mid - step / 2, mid + step / 2, lighter(c, 0.22f),
                   lighter(c, 0.08f), 12);
        addArcBand(*m, radius * 0.55f, radius, mid - step / 2, mid + step / 2, lighter(c, 0.08f),
                   darker(c, 0.1f), 12);
    }
    // A separate pass, because a wedge added after a line would cover half of its width. The half
    // step puts the line on the border between sectors k and k + 1, at 67.5 degrees for the first
    // of eight.
    for (int k = 0; k < n; ++k) {
        const float edge = 90.f - step * (static_cast<float>(k) + 0.5f);
        m->addStroke({polar(radius * 0.2f, edge), polar(radius, edge)}, 5.f, separator);
    }
    // A faint inner ring where the sectors meet the hub's shadow.
    addArcBand(*m, radius * 0.985f, radius, 0, 360, darker(separator, 0.2f).withAlpha(0.2f),
               darker(separator, 0.2f).withAlpha(0.35f), 96);
    return freeze(m);
}

MeshPtr Sector(float radius, float degrees, float inner) {
    auto m = std::make_shared<Mesh>();
    addArcBand(*m, inner, radius, 90 - degrees / 2, 90 + degrees / 2, Color::white(),
               Color::white(), 16);
    return freeze(m);
}

MeshPtr Pegs(int count, float ringRadius, float pegRadius) {
    auto m = std::make_shared<Mesh>();
    const float step = 360.f / static_cast<float>(count);
    for (int k = 0; k < count; ++k) {
        // The same half step as the separators in Face, so pegs and borders line up when count
        // equals the number of sectors.
        const Vec2 c = polar(ringRadius, 90.f - step * (static_cast<float>(k) + 0.5f));
        m->addFan(c + Vec2{3, -4},
                  engine::shapes::circleOutline(pegRadius * 1.15f, 20, c + Vec2{3, -4}),
                  Color(0, 0, 0, 0.35f), Color(0, 0, 0, 0));
        // The fan's centre is moved up and left while its outline stays around c, which puts the
        // white highlight off centre.
        m->addFan(c + Vec2{-2, 2}, engine::shapes::circleOutline(pegRadius, 20, c), Color::white(),
                  Color::hex(0xc9ced6));
    }
    return freeze(m);
}

MeshPtr Rim(float inner, float outer) {
    auto m = std::make_shared<Mesh>();
    const float mid = (inner + outer) / 2;
    // Brightest in the middle and darker towards both edges, which makes a flat ring look rounded.
    // Tinting multiplies the greys, so the shading survives.
    addArcBand(*m, inner, mid, 0, 360, Color(0.78f, 0.78f, 0.78f), Color::white(), 120);
    addArcBand(*m, mid, outer, 0, 360, Color::white(), Color(0.72f, 0.72f, 0.72f), 120);
    // A dark lip inside the frame sets the face off from it.
    addArcBand(*m, inner - 6, inner, 0, 360, Color(0, 0, 0, 0), Color(0.25f, 0.25f, 0.25f, 0.5f),
               120);
    return freeze(m);
}

MeshPtr Bulb(float radius) {
    auto m = std::make_shared<Mesh>();
    // The halo reaches 2.2 times the given radius, so a bulb of radius 10 needs 22 pixels of room
    // on each side.
    m->addFan({0, 0}, engine::shapes::circleOutline(radius * 2.2f, 24), Color(1, 1, 1, 0.55f),
              Color(1, 1, 1, 0));
    m->addFan({0, 0}, engine::shapes::circleOutline(radius, 20), Color::white(),
              Color(1, 1, 1, 0.9f));
    return freeze(m);
}

MeshPtr Hub(float radius, Color body, Color ring) {
    auto m = std::make_shared<Mesh>();
    m->addFan({4, -6}, engine::shapes::circleOutline(radius * 1.12f, 40, {4, -6}),
              Color(0, 0, 0, 0.35f), Color(0, 0, 0, 0));
    m->addFan({0, 0}, engine::shapes::circleOutline(radius, 40), ring, darker(ring, 0.15f));
    // The cap covers 0.74 of the radius and leaves the rest visible as the ring.
    m->addFan({0, radius * 0.1f}, engine::shapes::circleOutline(radius * 0.74f, 40),
              lighter(body, 0.25f), body);
    return freeze(m);
}

MeshPtr Pointer(float width, float length, Color body, Color shade) {
    auto m = std::make_shared<Mesh>();
    // A drop that hangs from a round head: wide at the hinge, narrowing to the tip.
    const float r = width / 2;
    std::vector<Vec2> outline;
    for (int i = 0; i <= 16; ++i) {
        // Runs from 20 degrees below the right side over the top to 20 degrees below the left
        // side; i = 8 is exactly 90.
        const float a = -20.f + 220.f * static_cast<float>(i) / 16.f;  // over the top
        outline.push_back(polar(r, a));
    }
    // For a width of 100 and a length of 200 the left shoulder is at (-17.5, -144) and the tip at
    // (0, -200).
    outline.push_back({-r * 0.35f, -length * 0.72f});
    outline.push_back({0, -length});
    outline.push_back({r * 0.35f, -length * 0.72f});
    // The shadow first, then the body, its darker right half and the pin.
    std::vector<Vec2> shadow;
    for (Vec2 p : outline) shadow.push_back(p + Vec2{6, -8});
    m->addPolygon(shadow, Color(0, 0, 0, 0.3f));
    m->addPolygon(outline, body);
    // Goes from the tip up the right edge, along the head to the top, and back through the hinge.
    // It reuses the body's corner points and so stays within its outline.
    std::vector<Vec2> right{{0, -length}, {r * 0.35f, -length * 0.72f}};
    for (int i = 0; i <= 8; ++i)
        right.push_back(polar(r, -20.f + 110.f * static_cast<float>(i) / 8.f));
    right.push_back({0, 0});
    m->addPolygon(right, shade);
    m->addFan({0, 0}, engine::shapes::circleOutline(r * 0.36f, 20), Color::white(),
              Color(0.85f, 0.85f, 0.85f));
    return freeze(m);
}

MeshPtr Shadow(float radius) {
    auto m = std::make_shared<Mesh>();
    m->addFan({0, 0}, engine::shapes::circleOutline(radius, 48), Color(0, 0, 0, 0.35f),
              Color(0, 0, 0, 0));
    return freeze(m);
}

}  // namespace wheel_art
