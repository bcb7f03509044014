#include "skins/SkinArt.h"

#include <algorithm>
#include <cmath>

#include "engine/Math.h"

namespace skinart {

using engine::Color;
using engine::Mesh;
using engine::Vec2;
namespace shapes = engine::shapes;

namespace {

using engine::kPi;

// A corner carries its colour along, so a cut can blend the colour at the new corner as well as
// place it.
struct ClipVertex {
    Vec2 p;
    Color c;
};

// Cut one polygon by the half-plane left of edge a->b (the clip outline runs anticlockwise).
// Most polygons lie wholly inside and are left as they are; `scratch` spares an allocation
// per cut, since the skins are built while the game starts.
void clipEdge(std::vector<ClipVertex>& poly, Vec2 a, Vec2 b, std::vector<ClipVertex>& scratch) {
    // Cross product: positive to the left of a->b, zero on the line, negative to the right. For a
    // = (0, 0) and b = (1, 0) the point (0, 1) gives 1 and is kept. Points on the line count as
    // inside.
    auto side = [&](Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    bool inside = true;
    for (const ClipVertex& v : poly) inside = inside && side(v.p) >= 0;
    if (inside) return;
    scratch.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
        const ClipVertex& cur = poly[i];
        const ClipVertex& nxt = poly[(i + 1) % poly.size()];
        float sc = side(cur.p), sn = side(nxt.p);
        if (sc >= 0) scratch.push_back(cur);
        // The side changes between the two corners, so the crossing becomes a new corner. With sc
        // = 3 and sn = -1, t is 3 / 4 of the way to the next corner. The signs differ, so the
        // divisor cannot be zero.
        if ((sc >= 0) != (sn >= 0)) {
            float t = sc / (sc - sn);
            scratch.push_back({engine::lerp(cur.p, nxt.p, t), engine::lerp(cur.c, nxt.c, t)});
        }
    }
    // The result moves into `poly` and the old buffer serves the next cut. A polygon wholly
    // outside comes back empty.
    poly.swap(scratch);
}

// Keep only the part of `src` inside the convex outline, so patterns never spill past the
// rounded corners of the block.
Mesh clipToConvex(const Mesh& src, const std::vector<Vec2>& outline) {
    Mesh out;
    // A circle well inside every edge: a triangle within it needs no cut at all.
    Vec2 centre{0, 0};
    for (Vec2 p : outline) centre = centre + p;
    // The mean of the corners lies inside a convex outline; the max keeps an empty one from
    // dividing by zero.
    centre = centre * (1.0f / static_cast<float>(std::max<size_t>(1, outline.size())));
    // Starts huge so that the first edge sets it. With fewer than three corners there is no
    // inside, and 0 switches the shortcut off.
    float inner = outline.size() >= 3 ? 1e30f : 0.0f;
    for (size_t e = 0; e < outline.size(); ++e) {
        const Vec2 a = outline[e], b = outline[(e + 1) % outline.size()];
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        // A repeated outline point makes an edge of no length, which would divide by zero below.
        if (len <= 0) continue;
        // Signed distance from the centre to the edge's line; the smallest one is the radius of
        // the circle that fits.
        const float d = ((b.x - a.x) * (centre.y - a.y) - (b.y - a.y) * (centre.x - a.x)) / len;
        inner = std::min(inner, d);
    }
    // Kept squared to spare a root per vertex, and with the radius 0.1% smaller as a margin for
    // rounding: 0.5 becomes 0.4995 squared, about 0.2495. With -1 no point passes, so every
    // triangle takes the full cut.
    const float safe = inner > 0 ? 0.999f * inner * 0.999f * inner : -1.0f;
    const auto withinSafe = [&](Vec2 p) {
        const float dx = p.x - centre.x, dy = p.y - centre.y;
        return dx * dx + dy * dy < safe;
    };
    std::vector<ClipVertex> poly, scratch;
    for (size_t t = 0; t + 2 < src.indices.size(); t += 3) {
        poly.clear();
        bool safeInside = true;
        for (int k = 0; k < 3; ++k) {
            int i = src.indices[t + k];
            poly.push_back({src.positions[i], src.colors[i]});
            safeInside = safeInside && withinSafe(src.positions[i]);
        }
        // A circle is convex, so three corners within it mean the whole triangle is. Any other
        // triangle is cut by each edge in turn, until fewer than three corners are left.
        for (size_t e = 0; !safeInside && e < outline.size() && poly.size() >= 3; ++e)
            clipEdge(poly, outline[e], outline[(e + 1) % outline.size()], scratch);
        if (poly.size() < 3) continue;
        int base = static_cast<int>(out.positions.size());
        for (auto& v : poly) {
            out.positions.push_back(v.p);
            out.colors.push_back(v.c);
        }
        // Cutting a triangle by straight lines leaves it convex, so a fan from its first corner
        // fills it: five corners give (0,1,2), (0,2,3) and (0,3,4), each offset by `base`.
        for (int k = 1; k + 1 < static_cast<int>(poly.size()); ++k)
            out.indices.insert(out.indices.end(), {base, base + k, base + k + 1});
    }
    return out;
}

// Points run anticlockwise, and a positive angle turns the shape anticlockwise too. The first
// point is not repeated at the end.
std::vector<Vec2> ellipse(Vec2 c, float rx, float ry, float degrees = 0, int seg = 28) {
    std::vector<Vec2> out;
    float r = degrees * kPi / 180.f, cs = std::cos(r), sn = std::sin(r);
    for (int i = 0; i < seg; ++i) {
        float a = 2 * kPi * i / seg;
        float x = rx * std::cos(a), y = ry * std::sin(a);
        out.push_back({c.x + x * cs - y * sn, c.y + x * sn + y * cs});
    }
    return out;
}

// Each side moves in by `inset` while the radius shrinks by half of it: 0.04 takes 0.08 off the
// size and 0.02 off the radius.
std::vector<Vec2> bodyOutline(float inset) {
    return shapes::roundedRectOutline(kBlockSize - 2 * inset, kBlockSize - 2 * inset,
                                      kBlockRadius - inset * 0.5f, 8);
}

// Clip the pattern inside the body and add a faint inner rim. The rim also makes every
// overlay span the whole body, so widgets that fit a picture to their box scale it like the
// body.
std::shared_ptr<const Mesh> finishOverlay(const Mesh& pattern, float rimAlpha = 0.22f) {
    auto m = std::make_shared<Mesh>(clipToConvex(pattern, bodyOutline(0.04f)));
    // The rim fades to nothing at 0.045 inside the edge, just past the 0.04 where the pattern
    // begins, so no gap shows between them.
    m->addBand(bodyOutline(0), bodyOutline(0.045f), Color(1, 1, 1, rimAlpha), Color(1, 1, 1, 0));
    return m;
}

// `dir` must have length 1, since the offset, width and reach all scale with it. For dir (1, 0),
// offset 0.2 and width 0.07 the band covers y 0.165 to 0.235 and x -1.2 to 1.2, which is past the
// body on both sides.
void addBandAlong(Mesh& m, Vec2 dir, float offset, float width, Color c) {
    Vec2 n{-dir.y, dir.x};
    Vec2 o = n * offset, h = n * (width * 0.5f), far = dir * 1.2f;
    m.addPolygon({o - far - h, o + far - h, o + far + h, o - far + h}, c);
}

Color white(float a) {
    return {1, 1, 1, a};
}

}  // namespace

Mesh ClipToConvex(const Mesh& src, const std::vector<Vec2>& outline) {
    return clipToConvex(src, outline);
}

// Every block widget shows these two, and they never change: one immutable copy each serves
// all widgets of all worlds (a game builds hundreds of widgets).
MeshPtr BlockBody() {
    static const MeshPtr body = shapes::roundedRect(kBlockSize, kBlockSize, kBlockRadius, 8);
    return body;
}

MeshPtr InfinitySymbol() {
    static const MeshPtr symbol = [] {
        std::vector<Vec2> pts;
        const float a = 0.4f;
        for (int i = 0; i < 64; ++i) {
            float t = 2 * kPi * i / 64;
            // The divisor is at least 1, so it cannot reach zero. The curve starts at (0.4, 0) and
            // passes the middle at i = 16 and i = 48.
            float s = std::sin(t), c = std::cos(t), d = 1 + s * s;
            pts.push_back({a * c / d, a * s * c / d});
        }
        auto m = std::make_shared<Mesh>();
        m->addStroke(pts, 0.11f, Color::white(), true);
        return MeshPtr(m);
    }();
    return symbol;
}

MeshPtr OverlayMillions() {
    Mesh p;
    const Vec2 dir{0.7071f, 0.7071f};
    // Offsets run from -1.4 to 1.4, so the stripes reach beyond the corners and the cut drops the
    // surplus.
    for (int k = -7; k <= 7; ++k) addBandAlong(p, dir, k * 0.2f, 0.07f, white(0.16f));
    return finishOverlay(p);
}

MeshPtr OverlayBillions() {
    Mesh p;
    const float step = 0.19f;
    for (int row = -4; row <= 4; ++row)
        for (int col = -4; col <= 4; ++col) {
            // Odd rows shift by half a step and rows lie 0.866 of a step apart, so neighbouring
            // dots are all 0.19 away from each other. For negative odd rows the remainder is -1,
            // which still counts as true.
            Vec2 c{col * step + (row % 2 ? step * 0.5f : 0), row * step * 0.866f};
            p.addPolygon(shapes::circleOutline(0.034f, 12, c), white(0.24f));
        }
    return finishOverlay(p);
}

// The order of the blocks below is the order of the returned list, so moving one changes the
// position of the others.
std::vector<MeshPtr> OverlaysBeyond() {
    std::vector<MeshPtr> out;
    {  // chevrons
        Mesh p;
        for (int row = -3; row <= 3; ++row) {
            std::vector<Vec2> zig;
            // Odd points go up and even ones down by 0.055, which makes each zigzag 0.11 high; a
            // remainder of -1 counts as odd here too.
            for (int i = -5; i <= 5; ++i)
                zig.push_back({i * 0.13f, row * 0.17f + (i % 2 ? 0.055f : -0.055f)});
            p.addStroke(zig, 0.045f, white(0.17f));
        }
        out.push_back(finishOverlay(p));
    }
    {  // sparkles
        Mesh p;
        const float sparks[][3] = {{-0.34f, 0.32f, 0.13f}, {0.3f, 0.36f, 0.08f},
                                   {0.38f, -0.3f, 0.12f},  {-0.3f, -0.36f, 0.07f},
                                   {0.05f, 0.42f, 0.05f},  {-0.42f, 0.02f, 0.06f},
                                   {0.43f, 0.05f, 0.05f},  {0.02f, -0.43f, 0.06f}};
        // Each row holds x, y and the size of one sparkle. They sit towards the edges, away from
        // the digits in the middle.
        for (auto& s : sparks) {
            Mesh star = *shapes::star(4, s[2], s[2] * 0.26f);
            // Replaces the colours the star came with, since an overlay must stay faint white.
            for (auto& c : star.colors) c = white(0.42f);
            p.append(star, engine::Affine::translate(s[0], s[1]));
        }
        out.push_back(finishOverlay(p));
    }
    {  // ripples from a corner
        Mesh p;
        Vec2 c{-0.52f, -0.52f};
        for (int i = 1; i <= 7; ++i) {
            // Radii go from 0.19 to 1.33 around a point near the lower left corner, so most of
            // each circle falls outside and is cut away.
            float r = i * 0.19f;
            p.addBand(shapes::circleOutline(r, 48, c), shapes::circleOutline(r - 0.04f, 48, c),
                      white(0.16f), white(0.16f));
        }
        out.push_back(finishOverlay(p));
    }
    {  // cross-hatch
        Mesh p;
        for (int k = -8; k <= 8; ++k) {
            addBandAlong(p, {0.7071f, 0.7071f}, k * 0.16f, 0.028f, white(0.13f));
            addBandAlong(p, {0.7071f, -0.7071f}, k * 0.16f, 0.028f, white(0.13f));
        }
        out.push_back(finishOverlay(p));
    }
    {  // waves
        Mesh p;
        for (int row = -3; row <= 3; ++row) {
            std::vector<Vec2> wave;
            for (int i = 0; i <= 24; ++i) {
                float x = -0.6f + i * 0.05f;
                // Adding `row` shifts each line by one radian against its neighbour, so the crests
                // do not line up. x runs from -0.6 to 0.6, past both sides of the body.
                wave.push_back({x, row * 0.16f + 0.04f * std::sin(x * 14.f + row)});
            }
            p.addStroke(wave, 0.04f, white(0.17f));
        }
        out.push_back(finishOverlay(p));
    }
    {  // little stars
        Mesh p;
        for (int row = -2; row <= 2; ++row)
            for (int col = -2; col <= 2; ++col) {
                Mesh star = *shapes::star(5, 0.06f, 0.026f);
                for (auto& c : star.colors) c = white(0.24f);
                float x = col * 0.22f + (row % 2 ? 0.11f : 0);
                p.append(star, engine::Affine::translate(x, row * 0.2f));
            }
        out.push_back(finishOverlay(p));
    }
    {  // diamonds
        Mesh p;
        for (int row = -3; row <= 3; ++row)
            for (int col = -3; col <= 3; ++col) {
                // Keeps every other cell like a chessboard: (0, 0) and (1, 1) are drawn, (0, 1) is
                // not.
                if ((row + col) % 2) continue;
                Vec2 c{col * 0.16f, row * 0.16f};
                p.addPolygon({c + Vec2{0, 0.07f}, c + Vec2{-0.05f, 0}, c + Vec2{0, -0.07f},
                              c + Vec2{0.05f, 0}},
                             white(0.17f));
            }
        out.push_back(finishOverlay(p));
    }
    {  // sunburst
        Mesh p;
        // Steps of two leave a gap after each ray: eight rays of 22.5 degrees with gaps as wide.
        // Their tips lie beyond the body, and the cut blends the opacity, so a ray cut halfway
        // ends at about 0.095 instead of 0.16.
        for (int i = 0; i < 16; i += 2) {
            float a0 = 2 * kPi * i / 16, a1 = 2 * kPi * (i + 1) / 16;
            p.addFan({0, 0}, {{std::cos(a0), std::sin(a0)}, {std::cos(a1), std::sin(a1)}},
                     white(0.03f), white(0.16f));
        }
        out.push_back(finishOverlay(p));
    }
    return out;
}

namespace {
// A cream plate with a soft rim, like a name tag on a collar.
void addTag(Mesh& m, const Coat& coat) {
    auto plate = [](float w, float h) {
        // A corner radius of half the height rounds the ends fully, and the outline is then moved
        // from the origin to the tag's height.
        auto pts = shapes::roundedRectOutline(w, h, h / 2, 8);
        for (Vec2& p : pts) p.y += kTagY;
        return pts;
    };
    // The larger dark plate goes first, so 0.02 of it stays visible around the cream one.
    m.addPolygon(plate(kTagWidth + 0.04f, kTagHeight + 0.04f),
                 lerp(coat.mark, Color::black(), 0.3f));
    m.addPolygon(plate(kTagWidth, kTagHeight), Color::hex(0xfff6e4));
}
}  // namespace

// Patterns 1 to 4 choose the markings, and any other number gives a plain coat. Markings come
// before eyes, nose and mouth, so they never cover the face.
MeshPtr CatPicture(const Coat& coat, int pattern) {
    auto m = std::make_shared<Mesh>();
    const Color dark = Color::hex(0x1d1a1f);
    m->addPolygon(shapes::roundedRectOutline(kBlockSize, 0.92f, 0.34f, 8), coat.fur);
    // Moves every vertex added so far, which is only the head; it has to stay ahead of the ears
    // and the features, whose coordinates are already final.
    for (auto& v : m->positions) v.y -= 0.06f;
    // s mirrors the shape: -1 draws the left ear and 1 the right.
    for (float s : {-1.f, 1.f}) {
        std::vector<Vec2> ear{{s * 0.12f, 0.38f}, {s * 0.5f, 0.1f}, {s * 0.46f, 0.52f}};
        m->addPolygon(ear, pattern == 3 ? coat.mark : coat.fur);
        m->addPolygon({{s * 0.22f, 0.36f}, {s * 0.44f, 0.2f}, {s * 0.43f, 0.45f}}, coat.inner);
    }
    if (pattern == 1) {  // tabby stripes on the forehead
        for (float x : {-0.08f, 0.f, 0.08f})
            m->addStroke({{x * 1.2f, 0.39f}, {x, 0.31f}}, 0.035f, coat.mark);
    } else if (pattern == 2) {  // a patch over one ear
        m->addPolygon(ellipse({-0.3f, 0.31f}, 0.2f, 0.12f, -20), coat.mark);
    } else if (pattern == 4) {  // white chin of a tuxedo cat
        m->addPolygon(ellipse({0, -0.38f}, 0.26f, 0.13f), coat.inner);
    }
    // Pattern 3 also has a dark muzzle, beside the dark ears chosen above.
    if (pattern == 3) m->addPolygon(ellipse({0, -0.3f}, 0.19f, 0.13f), coat.mark);
    for (float s : {-1.f, 1.f}) {
        Vec2 e{s * 0.2f, 0.24f};
        // The tilt is -8 degrees on the left and 8 on the right, so the outer corners of both eyes
        // rise.
        m->addPolygon(ellipse(e, 0.085f, 0.05f, s * 8), coat.eye);
        m->addPolygon(ellipse(e, 0.022f, 0.045f), dark);
        // The glint is offset the same way in both eyes rather than mirrored, as if lit from one
        // side.
        m->addPolygon(shapes::circleOutline(0.012f, 8, e + Vec2{0.018f, 0.018f}), Color::white());
    }
    // On pattern 3 the whiskers start on the muzzle, which has the mark colour, so they would
    // vanish there without the white.
    const Color whisker = pattern == 3 || pattern == 4 ? Color(1, 1, 1, 0.8f) : coat.mark;
    for (float s : {-1.f, 1.f}) {
        m->addStroke({{s * 0.14f, -0.25f}, {s * 0.46f, -0.2f}}, 0.014f, whisker);
        m->addStroke({{s * 0.14f, -0.29f}, {s * 0.46f, -0.32f}}, 0.014f, whisker);
    }
    // a tuxedo's white chin needs a pink nose to read as a nose
    const Color nose = pattern == 4 ? Color::hex(0xf08a9a) : coat.inner;
    m->addPolygon({{-0.055f, -0.2f}, {0.055f, -0.2f}, {0, -0.265f}}, nose);
    m->addStroke({{0, -0.265f}, {0, -0.29f}}, 0.018f, dark);
    m->addStroke(
        {{-0.075f, -0.285f}, {-0.038f, -0.318f}, {0, -0.29f}, {0.038f, -0.318f}, {0.075f, -0.285f}},
        0.018f, dark);
    // Painted last, so the plate covers whatever lies under it.
    addTag(*m, coat);
    return m;
}

// Built like the cat, from the head outwards, with its own meaning for patterns 1 to 4; the eyes
// use a fixed dark colour instead of the coat's.
MeshPtr DogPicture(const Coat& coat, int pattern) {
    auto m = std::make_shared<Mesh>();
    const Color dark = Color::hex(0x1f1a18);
    m->addPolygon(shapes::roundedRectOutline(0.96f, 0.98f, 0.36f, 8), coat.fur);
    // Shifts the head alone, so nothing else may be added before it.
    for (auto& v : m->positions) v.y -= 0.03f;
    if (pattern == 1) {  // spots, kept clear of the digits
        const float spots[][3] = {{-0.22f, 0.4f, 0.05f},
                                  {0.02f, 0.37f, 0.035f},
                                  {0.3f, -0.3f, 0.045f},
                                  {-0.33f, -0.36f, 0.035f}};
        for (auto& s : spots)
            m->addPolygon(shapes::circleOutline(s[2], 14, {s[0], s[1]}), coat.mark);
    } else if (pattern == 2) {  // a patch around one eye
        // Centred almost on the right eye at (0.19, 0.26), which is painted over it later.
        m->addPolygon(ellipse({0.19f, 0.27f}, 0.12f, 0.1f), coat.mark);
    } else if (pattern == 3) {  // a white blaze down the forehead
        m->addPolygon({{-0.05f, 0.45f}, {0.05f, 0.45f}, {0.09f, 0.2f}, {-0.09f, 0.2f}}, coat.inner);
    } else if (pattern == 4) {  // tan brows
        for (float s : {-1.f, 1.f})
            m->addPolygon(ellipse({s * 0.2f, 0.36f}, 0.06f, 0.035f), coat.inner);
    }
    // Drawn after the markings, so the ears lie on top of them. The turn of 22 degrees, mirrored
    // by s, leans the tops inwards and lets the lower ends hang outwards.
    for (float s : {-1.f, 1.f})
        m->addPolygon(ellipse({s * 0.38f, 0.31f}, 0.12f, 0.2f, s * 22.f), coat.mark);
    for (float s : {-1.f, 1.f}) {
        Vec2 e{s * 0.19f, 0.26f};
        m->addPolygon(shapes::circleOutline(0.055f, 18, e), dark);
        m->addPolygon(shapes::circleOutline(0.016f, 8, e + Vec2{0.018f, 0.02f}), Color::white());
    }
    // The muzzle is the ground for the tongue, the mouth and the nose, so it must come before
    // them.
    m->addPolygon(ellipse({0, -0.36f}, 0.26f, 0.15f), coat.inner);
    m->addPolygon(ellipse({0, -0.45f}, 0.045f, 0.04f), Color::hex(0xf47c8a));
    m->addStroke({{0, -0.31f}, {0, -0.37f}}, 0.018f, dark);
    m->addStroke({{-0.09f, -0.39f}, {-0.04f, -0.4f}, {0, -0.37f}, {0.04f, -0.4f}, {0.09f, -0.39f}},
                 0.018f, dark);
    // Comes after the mouth so that it hides the upper end of the short line beneath it: that line
    // starts at -0.31, and the nose reaches down to -0.33.
    m->addPolygon(ellipse({0, -0.28f}, 0.075f, 0.05f), dark);
    addTag(*m, coat);
    return m;
}

}  // namespace skinart
