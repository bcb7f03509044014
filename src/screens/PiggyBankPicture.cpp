#include "screens/PiggyBankPicture.h"

#include <cmath>
#include <vector>

#include "engine/Math.h"

namespace piggy_picture {

using engine::Color;
using engine::Mesh;
using engine::Vec2;

namespace {
using engine::kPi;

std::vector<Vec2> ellipse(Vec2 c, float rx, float ry, int n = 40) {
    std::vector<Vec2> out;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return out;
}

// Parts are added from back to front; reordering them changes what hides what.
void addBank(Mesh& m) {
    const Color body = Color::hex(0xff9ec4), shade = Color::hex(0xe9779f),
                light = Color::hex(0xffd0e2), dark = Color::hex(0x7a2f52);
    // The ground shadow, the far legs and the tail behind the body.
    m.addFan({0, -0.42f}, ellipse({0, -0.42f}, 0.4f, 0.05f), Color(0, 0, 0, 0.22f),
             Color(0, 0, 0, 0));
    // The far legs sit 0.05 to the right of these positions and a little higher than the near pair
    // added after the body, which gives the picture depth.
    for (float x : {-0.2f, 0.18f})
        m.addPolygon(ellipse({x + 0.05f, -0.31f}, 0.075f, 0.1f, 20), shade);
    std::vector<Vec2> tail;
    for (int i = 0; i <= 18; ++i) {
        // The tail curls from 18 to 324 degrees while its radius grows from 0.045 to 0.08, so it
        // spirals outwards and stays open.
        const float t = static_cast<float>(i) / 18.f;
        const float a = kPi * 0.1f + t * kPi * 1.7f;
        const float r = 0.045f + 0.035f * t;
        tail.push_back({-0.42f + r * std::cos(a), 0.04f + r * std::sin(a)});
    }
    m.addStroke(tail, 0.03f, shade);
    // Body, lit from the top left, and the near legs.
    m.addFan({-0.08f, 0.08f}, ellipse({0, -0.02f}, 0.4f, 0.3f, 48), light, body);
    for (float x : {-0.22f, 0.16f}) m.addPolygon(ellipse({x, -0.33f}, 0.075f, 0.1f, 20), body);
    // The far ear, the near ear with its inner, the snout and nostrils, the eye and cheek.
    m.addPolygon({{0.12f, 0.2f}, {0.26f, 0.22f}, {0.17f, 0.38f}}, shade);
    m.addPolygon({{0.2f, 0.21f}, {0.34f, 0.17f}, {0.31f, 0.36f}}, body);
    m.addPolygon({{0.24f, 0.22f}, {0.31f, 0.2f}, {0.3f, 0.3f}}, shade);
    m.addPolygon(ellipse({0.41f, -0.03f}, 0.085f, 0.11f, 28), shade);
    m.addPolygon(ellipse({0.435f, 0.005f}, 0.017f, 0.028f, 12), dark);
    m.addPolygon(ellipse({0.435f, -0.065f}, 0.017f, 0.028f, 12), dark);
    m.addPolygon(ellipse({0.25f, 0.07f}, 0.032f, 0.042f, 16), dark);
    m.addPolygon(ellipse({0.258f, 0.084f}, 0.011f, 0.013f, 8), Color::white());
    // The rim has the same pink as the centre but no opacity, so the cheek melts into the body
    // without a visible edge.
    m.addFan({0.26f, -0.06f}, ellipse({0.26f, -0.06f}, 0.06f, 0.035f, 16),
             Color::hex(0xff7fae, 0.8f), Color::hex(0xff7fae, 0));
    // The coin slot on the back.
    std::vector<Vec2> slot = engine::shapes::roundedRectOutline(0.2f, 0.04f, 0.02f, 4);
    // The outline comes centred on the origin. This moves it to x from -0.14 to 0.06 and y from
    // 0.215 to 0.255, just inside the top of the body.
    for (Vec2& p : slot) p += Vec2{-0.04f, 0.235f};
    m.addPolygon(slot, dark);
}
}  // namespace

MeshPtr Bank() {
    static const MeshPtr m = [] {
        auto mesh = std::make_shared<Mesh>();
        addBank(*mesh);
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}

MeshPtr FullBank() {
    static const MeshPtr m = [] {
        // A deep copy of the vertices: adding to it leaves the mesh that Bank hands out as it was.
        // Bank is built here if nobody has asked for it yet.
        auto mesh = std::make_shared<Mesh>(*Bank());
        // Diamonds heaped over the slot, catching the light.
        const Color gem = Color::hex(0x62dcff), gemLight = Color::hex(0xd8f6ff),
                    gemDark = Color::hex(0x1e9bd7);
        const Vec2 spots[] = {
            {-0.16f, 0.33f}, {0.0f, 0.36f}, {0.12f, 0.32f}, {-0.07f, 0.45f}, {0.06f, 0.47f}};
        // Later diamonds cover earlier ones, so the two upper ones come last and rest on the row
        // below.
        for (Vec2 c : spots) {
            // Half a diamond's width; the other measures scale with it. The one at (-0.16, 0.33)
            // spans x from -0.23 to -0.09 and y from 0.26 to 0.386.
            const float s = 0.07f;
            mesh->addPolygon({{c.x - s, c.y + s * 0.3f},
                              {c.x - s * 0.5f, c.y + s * 0.8f},
                              {c.x + s * 0.5f, c.y + s * 0.8f},
                              {c.x + s, c.y + s * 0.3f},
                              {c.x, c.y - s}},
                             gem);
            // One light facet at the upper left and one dark facet at the lower right are laid
            // over the plain gem, as if light fell from the left.
            mesh->addPolygon({{c.x - s * 0.5f, c.y + s * 0.8f},
                              {c.x, c.y + s * 0.3f},
                              {c.x - s, c.y + s * 0.3f}},
                             gemLight);
            mesh->addPolygon({{c.x + s, c.y + s * 0.3f}, {c.x, c.y - s}, {c.x, c.y + s * 0.3f}},
                             gemDark);
        }
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}

}  // namespace piggy_picture
