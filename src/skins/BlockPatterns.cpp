#include "skins/BlockPatterns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/Math.h"
#include "skins/SkinArt.h"

namespace block_patterns {

using engine::Color;
using engine::Mesh;
using engine::Vec2;
namespace shapes = engine::shapes;

namespace {

using engine::kPi;
constexpr float kHalf = skinart::kBlockSize * 0.5f;

// A convex polygon as a fan from its first corner: two triangles less than a fan from the
// centre, and every block draws a few hundred of them.
void convex(Mesh& m, const std::vector<Vec2>& pts, Color c = Color::white()) {
    const int base = static_cast<int>(m.positions.size());
    for (Vec2 p : pts) {
        m.positions.push_back(p);
        m.colors.push_back(c);
    }
    for (int k = 1; k + 1 < static_cast<int>(pts.size()); ++k)
        m.indices.insert(m.indices.end(), {base, base + k, base + k + 1});
}

// The motifs are drawn with no two shapes overlapping: the tint is translucent, and an overlap
// would show as a darker spot.

// A band across the whole block along `dir`, `offset` from the centre.
void band(Mesh& m, Vec2 dir, float offset, float width) {
    const Vec2 n{-dir.y, dir.x};
    const Vec2 o = n * offset, h = n * (width * 0.5f), far = dir * 1.0f;
    convex(m, {o - far - h, o + far - h, o + far + h, o - far + h});
}

// A polyline of even width with mitred joints, as quads that meet without overlapping.
void strip(Mesh& m, const std::vector<Vec2>& pts, float width) {
    const size_t n = pts.size();
    if (n < 2) return;
    std::vector<Vec2> left, right;
    for (size_t i = 0; i < n; ++i) {
        Vec2 dIn = i > 0 ? pts[i] - pts[i - 1] : pts[1] - pts[0];
        Vec2 dOut = i + 1 < n ? pts[i + 1] - pts[i] : dIn;
        dIn = dIn * (1.f / dIn.length());
        dOut = dOut * (1.f / dOut.length());
        const Vec2 nIn{-dIn.y, dIn.x}, nOut{-dOut.y, dOut.x};
        Vec2 mitre = nIn + nOut;
        mitre = mitre * (1.f / mitre.length());
        const float k = width * 0.5f / (mitre.x * nIn.x + mitre.y * nIn.y);
        left.push_back(pts[i] + mitre * k);
        right.push_back(pts[i] - mitre * k);
    }
    for (size_t i = 0; i + 1 < n; ++i) convex(m, {left[i], right[i], right[i + 1], left[i + 1]});
}

// Spot centres on a grid of `step`, every other row shifted by half a step when `stagger`.
std::vector<Vec2> spots(float step, bool stagger) {
    std::vector<Vec2> out;
    for (int row = -3; row <= 3; ++row)
        for (int col = -3; col <= 3; ++col) {
            const float shift = stagger && (row & 1) ? step * 0.5f : 0.f;
            const Vec2 c{(col + 0.5f) * step + shift - (stagger ? step * 0.25f : 0.f),
                         (row + 0.5f) * step * (stagger ? 0.866f : 1.f)};
            if (std::fabs(c.x) < kHalf + step && std::fabs(c.y) < kHalf + step) out.push_back(c);
        }
    return out;
}

std::vector<Vec2> regular(int corners, float r, Vec2 c, float degrees) {
    std::vector<Vec2> out;
    for (int i = 0; i < corners; ++i) {
        const float a = (degrees + 360.f * static_cast<float>(i) / corners) * kPi / 180.f;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

void plus(Mesh& m, Vec2 c, float arm, float half) {
    m.addPolygon({{c.x + half, c.y + half},
                  {c.x + half, c.y + arm},
                  {c.x - half, c.y + arm},
                  {c.x - half, c.y + half},
                  {c.x - arm, c.y + half},
                  {c.x - arm, c.y - half},
                  {c.x - half, c.y - half},
                  {c.x - half, c.y - arm},
                  {c.x + half, c.y - arm},
                  {c.x + half, c.y - half},
                  {c.x + arm, c.y - half},
                  {c.x + arm, c.y + half}});
}

void star(Mesh& m, Vec2 c, float outer, float inner) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 ? inner : outer;
        const float a = (90.f + 36.f * static_cast<float>(i)) * kPi / 180.f;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    m.addFan(c, pts);
}

Mesh motif(int group) {
    Mesh m;
    const Vec2 slash{0.7071f, 0.7071f}, backslash{0.7071f, -0.7071f};
    switch (group) {
        case 0:  // bold diagonal stripes
            for (int k = -4; k <= 4; ++k) band(m, slash, k * 0.27f, 0.1f);
            break;
        case 1:  // dots
            for (Vec2 c : spots(0.26f, false)) convex(m, shapes::circleOutline(0.058f, 10, c));
            break;
        case 2:  // horizontal bars
            for (int k = -3; k <= 3; ++k) band(m, {1, 0}, (k + 0.5f) * 0.24f, 0.09f);
            break;
        case 3:  // plus signs
            for (Vec2 c : spots(0.34f, true)) plus(m, c, 0.1f, 0.034f);
            break;
        case 4:  // chevrons
            for (int row = -3; row <= 3; ++row) {
                std::vector<Vec2> zig;
                for (int i = -5; i <= 5; ++i)
                    zig.push_back({i * 0.13f, row * 0.26f + (i % 2 ? -0.07f : 0.07f)});
                strip(m, zig, 0.07f);
            }
            break;
        case 5:  // rings
            for (Vec2 c : spots(0.34f, true))
                m.addBand(shapes::circleOutline(0.1f, 12, c), shapes::circleOutline(0.06f, 12, c),
                          Color::white(), Color::white());
            break;
        case 6:  // vertical bars
            for (int k = -3; k <= 3; ++k) band(m, {0, 1}, (k + 0.5f) * 0.24f, 0.09f);
            break;
        case 7:  // diamonds
            for (Vec2 c : spots(0.32f, true)) convex(m, regular(4, 0.1f, c, 0));
            break;
        case 8:  // waves
            for (int row = -3; row <= 3; ++row) {
                std::vector<Vec2> wave;
                for (int i = 0; i <= 24; ++i) {
                    const float x = -0.64f + i * 0.0534f;
                    wave.push_back({x, (row + 0.5f) * 0.24f + 0.045f * std::sin(x * 19.6f)});
                }
                strip(m, wave, 0.065f);
            }
            break;
        case 9:  // triangles
            for (Vec2 c : spots(0.32f, true)) convex(m, regular(3, 0.11f, c, 90));
            break;
        case 10:  // fine hatching the other way
            for (int k = -7; k <= 7; ++k) band(m, backslash, k * 0.15f, 0.045f);
            break;
        case 11:  // checks
            for (int row = -4; row < 4; ++row)
                for (int col = -4; col < 4; ++col) {
                    if ((row + col) & 1) continue;
                    const float s = 0.16f, x = col * s, y = row * s;
                    convex(m, {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}});
                }
            break;
        default:  // stars
            for (Vec2 c : spots(0.34f, true)) star(m, c, 0.115f, 0.05f);
            break;
    }
    return m;
}

// The part of a convex, anticlockwise outline where y lies beyond `y0` (above it when `up`).
std::vector<Vec2> cutAt(const std::vector<Vec2>& outline, float y0, bool up) {
    std::vector<Vec2> out;
    const auto inside = [&](Vec2 p) { return up ? p.y >= y0 : p.y <= y0; };
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) out.push_back(engine::lerp(a, b, (y0 - a.y) / (b.y - a.y)));
    }
    return out;
}

// The digits sit in a band across the middle of the block, where the motif runs faint so
// they keep nearly all of their contrast; it comes to full strength over a short way above
// and below the band.
constexpr float kFade = 0.08f;

float strengthAt(float y) {
    const float t = std::clamp((std::fabs(y) - kBandHalf) / kFade, 0.f, 1.f);
    return kBandStrength + (1 - kBandStrength) * t;
}

std::shared_ptr<const Mesh> build(int group) {
    // Clear of the rim, so the body's edge stays crisp round the motif.
    const float inset = 0.05f;
    const auto outline =
        shapes::roundedRectOutline(skinart::kBlockSize - 2 * inset, skinart::kBlockSize - 2 * inset,
                                   skinart::kBlockRadius - inset * 0.5f, 8);
    const Mesh whole = motif(group);
    auto m = std::make_shared<Mesh>();
    // Cut at the band's and the fade's edges, so the strength runs linearly inside each piece.
    const float cuts[] = {-kBandHalf - kFade, -kBandHalf, kBandHalf, kBandHalf + kFade};
    for (int piece = 0; piece <= 4; ++piece) {
        auto region = outline;
        if (piece > 0) region = cutAt(region, cuts[piece - 1], true);
        if (piece < 4) region = cutAt(region, cuts[piece], false);
        Mesh part = skinart::ClipToConvex(whole, region);
        for (size_t i = 0; i < part.positions.size(); ++i)
            part.colors[i].a *= strengthAt(part.positions[i].y);
        m->append(part);
    }
    // Two invisible specks at opposite corners give the mesh the body's bounds.
    const float h = skinart::kBlockSize * 0.5f, e = 0.002f;
    convex(*m, {{-h, -h}, {-h + e, -h}, {-h, -h + e}}, Color::clear());
    convex(*m, {{h, h}, {h - e, h}, {h, h - e}}, Color::clear());
    return m;
}

int wrap(int group) {
    return ((group % kCount) + kCount) % kCount;
}

}  // namespace

std::shared_ptr<const Mesh> pattern(int group) {
    static const std::array<std::shared_ptr<const Mesh>, kCount> all = [] {
        std::array<std::shared_ptr<const Mesh>, kCount> a;
        for (int g = 0; g < kCount; ++g) a[g] = build(g);
        return a;
    }();
    return all[wrap(group)];
}

const char* name(int group) {
    static const char* const names[kCount] = {
        "stripes",  "dots",  "bars",      "crosses",  "chevrons", "rings", "columns",
        "diamonds", "waves", "triangles", "hatching", "checks",   "stars"};
    return names[wrap(group)];
}

Color tint(const Color& digits, bool onPicture) {
    return digits.withAlpha(digits.a * (onPicture ? kPictureStrength : kStrength));
}

}  // namespace block_patterns
