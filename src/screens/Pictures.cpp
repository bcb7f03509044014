#include "screens/Pictures.h"

#include <cmath>

#include "engine/Math.h"

namespace pictures {

using engine::Affine;
using engine::Color;
using engine::Mesh;
using engine::Vec2;
namespace shapes = engine::shapes;

namespace {
using engine::kPi;

// Returns n points counter-clockwise from the right-hand end. The first point is not repeated at
// the end; with the default 40 points they lie 9 degrees apart.
std::vector<Vec2> ellipse(Vec2 c, float rx, float ry, int n = 40) {
    std::vector<Vec2> out;
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * i / n;
        out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return out;
}

// Takes the outline by value, so it can change the points in place without touching the caller's
// list.
std::vector<Vec2> moved(std::vector<Vec2> pts, const Affine& t) {
    for (Vec2& p : pts) p = t.apply(p);
    return pts;
}

// From here on the mesh can be reached only as const, which matters because the cached pictures
// are shared between images.
MeshPtr freeze(std::shared_ptr<Mesh> m) {
    return std::shared_ptr<const Mesh>(std::move(m));
}
}  // namespace

MeshPtr PiggyBank() {
    static const MeshPtr m = [] {
        // The order of the calls below is the order of depth: moving a part up or down changes
        // what covers it.
        auto mesh = std::make_shared<Mesh>();
        const Color body = Color::hex(0xff9ec4), shade = Color::hex(0xf07aa8),
                    light = Color::hex(0xffc4dc), dark = Color::hex(0x8a3a5e);
        // Legs, tail and the far ear sit behind the body.
        for (float x : {-0.27f, -0.1f, 0.12f, 0.28f})
            mesh->addPolygon(moved(shapes::roundedRectOutline(0.13f, 0.2f, 0.05f, 4),
                                   Affine::translate(x, -0.3f)),
                             x > -0.2f && x < 0.2f ? shade : body);
        std::vector<Vec2> tail;
        for (int i = 0; i <= 16; ++i) {
            // The tail is an open curl of 17 points: the angle runs from 36 to 324 degrees while
            // the radius grows from 0.05 to 0.08, so the ends do not meet.
            float t = i / 16.f;
            float a = kPi * 0.2f + t * kPi * 1.6f;
            float r = 0.05f + 0.03f * t;
            tail.push_back({-0.47f + r * std::cos(a), 0.06f + r * std::sin(a)});
        }
        mesh->addStroke(tail, 0.035f, shade);
        mesh->addPolygon({{0.12f, 0.22f}, {0.3f, 0.24f}, {0.2f, 0.42f}}, shade);
        // The fan blends from the light colour at its centre to the body colour at the rim. Its
        // centre is 0.02 above the middle of the ellipse, which makes the belly look lit from
        // above.
        mesh->addFan({0, 0.02f}, ellipse({0, 0}, 0.44f, 0.31f), light, body);
        // Snout, the near ear, the eye and the coin slot.
        mesh->addPolygon(ellipse({0.43f, -0.02f}, 0.09f, 0.12f, 28), shade);
        mesh->addPolygon(ellipse({0.45f, 0.02f}, 0.02f, 0.03f, 12), dark);
        mesh->addPolygon(ellipse({0.45f, -0.07f}, 0.02f, 0.03f, 12), dark);
        mesh->addPolygon({{0.18f, 0.24f}, {0.34f, 0.2f}, {0.3f, 0.38f}}, body);
        mesh->addPolygon(ellipse({0.26f, 0.08f}, 0.035f, 0.045f, 16), dark);
        mesh->addPolygon(ellipse({0.27f, 0.095f}, 0.012f, 0.014f, 8), Color::white());
        mesh->addPolygon(moved(shapes::roundedRectOutline(0.2f, 0.045f, 0.02f, 4),
                               Affine::translate(-0.04f, 0.25f)),
                         dark);
        return freeze(mesh);
    }();
    return m;
}

MeshPtr Hammer() {
    static const MeshPtr m = [] {
        auto mesh = std::make_shared<Mesh>();
        const Affine tilt = Affine::rotate(-38);
        const Color wood = HAMMER_HANDLE, woodDark = Color::hex(0x9a5f2c), steel = HAMMER_HEAD,
                    steelLight = Color::hex(0xe6ecf2), steelDark = Color::hex(0x7d8894);
        mesh->addPolygon(moved(shapes::roundedRectOutline(0.14f, 0.78f, 0.06f, 4),
                               tilt * Affine::translate(0, -0.12f)),
                         wood);
        mesh->addPolygon(moved(shapes::roundedRectOutline(0.05f, 0.6f, 0.02f, 3),
                               tilt * Affine::translate(-0.03f, -0.14f)),
                         woodDark);
        // The head: a block with a face at one end and a claw at the other.
        mesh->addPolygon(moved(shapes::roundedRectOutline(0.62f, 0.24f, 0.05f, 4),
                               tilt * Affine::translate(0, 0.3f)),
                         steel);
        mesh->addPolygon(moved(shapes::roundedRectOutline(0.56f, 0.07f, 0.03f, 3),
                               tilt * Affine::translate(0, 0.37f)),
                         steelLight);
        mesh->addPolygon(moved(shapes::roundedRectOutline(0.1f, 0.3f, 0.04f, 4),
                               tilt * Affine::translate(0.31f, 0.3f)),
                         steelDark);
        mesh->addPolygon(moved({{-0.31f, 0.2f}, {-0.46f, 0.12f}, {-0.31f, 0.38f}}, tilt),
                         steelDark);
        return freeze(mesh);
    }();
    return m;
}

MeshPtr Spanner() {
    static const MeshPtr m = [] {
        auto mesh = std::make_shared<Mesh>();
        const Affine tilt = Affine::rotate(40);
        const Color steel = SPANNER_BODY, steelLight = Color::hex(0xeef2f6),
                    steelDark = Color::hex(0x808b97);
        mesh->addPolygon(moved(shapes::roundedRectOutline(0.15f, 0.7f, 0.07f, 5), tilt), steel);
        mesh->addPolygon(moved(shapes::roundedRectOutline(0.04f, 0.5f, 0.02f, 3),
                               tilt * Affine::translate(-0.03f, 0)),
                         steelLight);
        // An open jaw at the top, a ring at the bottom.
        std::vector<Vec2> jaw;
        for (int i = 0; i <= 20; ++i) {
            float a = kPi * (0.5f + 0.22f) + 2 * kPi * (1 - 0.22f) * i / 20;
            jaw.push_back(tilt.apply({0.12f * std::cos(a), 0.38f + 0.12f * std::sin(a)}));
        }
        mesh->addStroke(jaw, 0.11f, steel);
        mesh->addPolygon(moved(ellipse({0, -0.36f}, 0.15f, 0.15f, 28), tilt), steel);
        mesh->addPolygon(moved(ellipse({0, -0.36f}, 0.07f, 0.07f, 20), tilt), steelDark);
        return freeze(mesh);
    }();
    return m;
}

MeshPtr VideoBadge() {
    static const MeshPtr m = [] {
        auto mesh = std::make_shared<Mesh>();
        mesh->addFan({0, 0.05f}, shapes::circleOutline(0.5f, 40), Color::hex(0xff6b6b),
                     Color::hex(0xe03a3a));
        // The camera: a body and its lens, centred together.
        mesh->addPolygon(
            moved(shapes::roundedRectOutline(0.4f, 0.3f, 0.07f, 4), Affine::translate(-0.07f, 0)),
            Color::white());
        // The body reaches from -0.27 to 0.13 and the lens starts at 0.12, so the two overlap
        // slightly and no red line shows between them.
        mesh->addPolygon({{0.12f, 0}, {0.29f, 0.13f}, {0.29f, -0.13f}}, Color::white());
        return freeze(mesh);
    }();
    return m;
}

// A count of zero or less skips the loop and gives an empty mesh.
MeshPtr Rays(int count) {
    auto mesh = std::make_shared<Mesh>();
    for (int i = 0; i < count; ++i) {
        // w is half a ray's width, a quarter of the step between rays, so rays and gaps are
        // equally wide. With 12 rays the step is 30 degrees, w is 7.5, and each ray covers 15.
        float a = 2 * kPi * i / count, w = kPi / count * 0.5f;
        Vec2 tip1{0.5f * std::cos(a - w), 0.5f * std::sin(a - w)};
        Vec2 tip2{0.5f * std::cos(a + w), 0.5f * std::sin(a + w)};
        // Taken before the vertices are added, so it is the index of this ray's first one: 0 for
        // the first ray, 3 for the second.
        int base = static_cast<int>(mesh->positions.size());
        mesh->positions.insert(mesh->positions.end(), {{0, 0}, tip1, tip2});
        // Each ray goes from nearly opaque at the centre to fully clear at the tips, so the burst
        // has no hard outer edge.
        mesh->colors.insert(mesh->colors.end(),
                            {Color(1, 1, 1, 0.9f), Color(1, 1, 1, 0), Color(1, 1, 1, 0)});
        mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2});
    }
    return freeze(mesh);
}

}  // namespace pictures
