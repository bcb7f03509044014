/*
 * Builds the meshes a block is drawn from, each out of a few layered polygons, fans, bands or
 * strokes. Each function keeps its mesh in a local static: the first call builds it and later
 * calls hand out the same one. The meshes are const because all holders share them. Within a mesh,
 * shapes added later are painted over earlier ones, so the order of the add calls matters.
 */
#include "skins/BlockArt.h"

#include <cmath>

namespace block_art {

using engine::Color;
using engine::Mesh;
using engine::Vec2;
namespace shapes = engine::shapes;

std::shared_ptr<const Mesh> body() {
    // Lighter at the top, a soft darker lip at the bottom: reads as a chunky tile.
    static auto m = [] {
        auto mesh = std::make_shared<Mesh>();
        mesh->append(
            *shapes::roundedRectShaded(kBodySize, kBodySize, 0.2f, Color(0.82f, 0.82f, 0.82f),
                                       Color(0.82f, 0.82f, 0.82f)),
            engine::Affine::translate(0, -0.035f));
        // Recolours every vertex present so far, which is the lower layer alone; after the top is
        // appended it would flatten that too.
        mesh->colors.assign(mesh->positions.size(), Color(0.78f, 0.78f, 0.8f));
        // The top spans y -0.45 to 0.52 and the lower layer -0.555 to 0.485, so 0.105 of the
        // darker lip shows underneath.
        Mesh top =
            *shapes::roundedRectShaded(kBodySize, kBodySize - 0.07f, 0.19f,
                                       Color(1.08f, 1.08f, 1.08f), Color(0.97f, 0.97f, 0.97f));
        mesh->append(top, engine::Affine::translate(0, 0.035f));
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}

std::shared_ptr<const Mesh> shine() {
    static auto m = shapes::roundedRect(kBodySize, kBodySize, 0.2f);
    return m;
}

std::shared_ptr<const Mesh> crown() {
    static auto m = [] {
        auto mesh = std::make_shared<Mesh>();
        const Color gold(1, 1, 1);
        mesh->addPolygon({{-1.5f, -0.9f}, {1.5f, -0.9f}, {1.5f, -0.35f}, {-1.5f, -0.35f}}, gold);
        // The outline dips between its points, so it is filled as a fan from a point that sees
        // every corner. Its foot at -0.4 lies below the band's upper edge at -0.35, which leaves
        // no seam.
        mesh->addFan({0, -0.4f},
                     {{-1.5f, -0.4f},
                      {-1.6f, 0.9f},
                      {-0.75f, 0.05f},
                      {0, 1.2f},
                      {0.75f, 0.05f},
                      {1.6f, 0.9f},
                      {1.5f, -0.4f}},
                     gold, gold);
        // Each ball is centred slightly above its tip (0.95 over 0.9, 1.3 over 1.2), and the
        // radius of 0.22 makes it overlap the point.
        for (Vec2 c : {Vec2{-1.6f, 0.95f}, Vec2{0, 1.3f}, Vec2{1.6f, 0.95f}})
            mesh->addPolygon(shapes::circleOutline(0.22f, 12, c), gold);
        mesh->addPolygon(shapes::circleOutline(0.2f, 12, {0, -0.62f}), Color(1, 0.85f, 0.5f));
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}

std::shared_ptr<const Mesh> sparkle() {
    static auto m = shapes::star(4, 0.12f, 0.03f);
    return m;
}

std::shared_ptr<const Mesh> infinity() {
    static auto m = [] {
        std::vector<Vec2> pts;
        const float a = 0.36f;
        for (int i = 0; i < 64; ++i) {
            // One turn traces the figure eight: i = 0 gives (0.36, 0) and i = 16 the crossing at
            // the middle. The loop ends at 63 because 64 would repeat the first point.
            float t = 6.2831853f * i / 64;
            float s = std::sin(t), c = std::cos(t);
            float k = 1 + s * s;
            pts.push_back({a * c / k, a * s * c / k * 1.2f});
        }
        auto mesh = std::make_shared<Mesh>();
        mesh->addStroke(pts, 0.1f, Color::white(), true);
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}

std::shared_ptr<const Mesh> infinityRing() {
    static auto m = shapes::ring(0.47f, 0.035f, 48);
    return m;
}

std::shared_ptr<const Mesh> diamond() {
    static auto m = [] {
        auto mesh = std::make_shared<Mesh>();
        const Color light = Color::hex(0x9ff3ff), mid = Color::hex(0x3fc9f0),
                    dark = Color::hex(0x1b8fd6);
        Vec2 tl{-0.16f, 0.06f}, tr{0.16f, 0.06f}, l{-0.22f, 0.0f}, r{0.22f, 0.0f}, b{0, -0.22f};
        Vec2 t1{-0.09f, 0.13f}, t2{0.09f, 0.13f};
        mesh->addPolygon({l, tl, t1, t2, tr, r}, light);
        mesh->addPolygon({l, r, b}, mid);
        // Covers the right half of the triangle just drawn, so the lower part reads as two facets.
        mesh->addPolygon({{0.0f, 0.0f}, r, b}, dark);
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}

std::shared_ptr<const Mesh> glow() {
    static auto m = shapes::glow(0.5f);
    return m;
}

std::shared_ptr<const Mesh> selection() {
    static auto m = [] {
        auto mesh = std::make_shared<Mesh>();
        // A hollow frame 0.06 wide on each side, (1.16 - 1.04) / 2, whose inner edge has the size
        // of the body.
        mesh->addBand(shapes::roundedRectOutline(1.16f, 1.16f, 0.26f, 6),
                      shapes::roundedRectOutline(1.04f, 1.04f, 0.2f, 6), Color::white(),
                      Color::white());
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}

std::shared_ptr<const Mesh> streak() {
    // A comet pointing down its local -y axis: bright head, fading tail.
    static auto m = [] {
        auto mesh = std::make_shared<Mesh>();
        auto head = shapes::circleOutline(0.34f, 20, {0, -0.2f});
        mesh->addFan({0, -0.2f}, head, Color(1, 1, 1, 0.95f), Color(1, 1, 1, 0.5f));
        // The tail starts at the centre of the head at its full width of 0.68 and narrows to 0.12.
        mesh->addPolygon({{-0.34f, -0.2f}, {0.34f, -0.2f}, {0.06f, 0.75f}, {-0.06f, 0.75f}},
                         Color(1, 1, 1, 0.45f));
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}

}  // namespace block_art
