#include "engine/render/Mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/Math.h"

namespace engine {

namespace {
}

Rect Mesh::bounds() const {
    if (positions.empty()) return {};
    // The limits start inverted so the first point replaces all four. An empty mesh has returned
    // already, as it would give an infinite negative size.
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    for (auto p : positions) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void Mesh::addFan(Vec2 center, const std::vector<Vec2>& ring, Color c, Color rim) {
    int base = static_cast<int>(positions.size());
    positions.push_back(center);
    colors.push_back(c);
    for (auto p : ring) {
        positions.push_back(p);
        colors.push_back(rim);
    }
    int n = static_cast<int>(ring.size());
    // The modulo closes the ring: with base 0 and four points the triangles are 0-1-2, 0-2-3,
    // 0-3-4 and 0-4-1.
    for (int i = 0; i < n; ++i) {
        indices.push_back(base);
        indices.push_back(base + 1 + i);
        indices.push_back(base + 1 + (i + 1) % n);
    }
}

// The fan starts from the average of the corners, so the whole outline must be visible from that
// point or triangles will spill outside it.
void Mesh::addPolygon(const std::vector<Vec2>& outline, Color c) {
    Vec2 center;
    for (auto p : outline) center += p;
    if (!outline.empty()) center = center / static_cast<float>(outline.size());
    addFan(center, outline, c, c);
}

void Mesh::addBand(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, Color co,
                   Color ci) {
    int base = static_cast<int>(positions.size());
    // Points are paired by index, and those beyond the shorter outline are ignored.
    int n = static_cast<int>(std::min(outer.size(), inner.size()));
    for (int i = 0; i < n; ++i) {
        positions.push_back(outer[i]);
        colors.push_back(co);
        positions.push_back(inner[i]);
        colors.push_back(ci);
    }
    for (int i = 0; i < n; ++i) {
        // Outer and inner vertices alternate, so pair i starts at base + 2i. With n = 4 the last
        // pair, 6 and 7, joins back to 0 and 1.
        int a = base + 2 * i, b = base + 2 * ((i + 1) % n);
        indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

void Mesh::addStroke(const std::vector<Vec2>& pts, float width, Color c, bool closed) {
    int n = static_cast<int>(pts.size());
    if (n < 2) return;
    int segs = closed ? n : n - 1;
    for (int i = 0; i < segs; ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % n];
        Vec2 d = b - a;
        float len = d.length();
        // Repeated points have no direction, and the division below would be by zero.
        if (len < 1e-6f) continue;
        // The direction turned by 90 degrees and scaled to half the width: a segment along x with
        // width 4 gives (0, 2).
        Vec2 nrm{-d.y / len * width * 0.5f, d.x / len * width * 0.5f};
        int base = static_cast<int>(positions.size());
        for (Vec2 p : {a + nrm, a - nrm, b + nrm, b - nrm}) {
            positions.push_back(p);
            colors.push_back(c);
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
    }
    // round the joints so bends do not show notches
    for (int i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i)
        addFan(pts[i], shapes::circleOutline(width * 0.5f, 10, pts[i]), c, c);
}

// `m` must be another mesh, because its arrays are read while these grow. It also needs one colour
// per vertex, or the colours of later pieces shift.
void Mesh::append(const Mesh& m, Affine t) {
    int base = static_cast<int>(positions.size());
    for (auto p : m.positions) positions.push_back(t.apply(p));
    colors.insert(colors.end(), m.colors.begin(), m.colors.end());
    for (int i : m.indices) indices.push_back(base + i);
}

namespace shapes {

std::vector<Vec2> roundedRectOutline(float w, float h, float r, int seg) {
    // The radius is limited to half the shorter side: 100 x 40 with radius 30 uses 20, which
    // leaves corner centres at x = ±30 and y = 0.
    r = std::min({r, w * 0.5f, h * 0.5f});
    std::vector<Vec2> out;
    float hx = w * 0.5f - r, hy = h * 0.5f - r;
    const Vec2 corners[4] = {{hx, hy}, {-hx, hy}, {-hx, -hy}, {hx, -hy}};
    // Where a side has no straight part (a pill, a circle) two corners meet in one point;
    // that point is kept once, as a twin would make a zero-area triangle the software
    // renderer draws as a hairline.
    auto same = [](Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) < 1e-5f; };
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= seg; ++i) {
            // Corner c covers the quarter turn from c * 90 degrees, matching the order of
            // `corners`. With seg = 6 the points are 15 degrees apart, both ends included.
            float a = (c * 90.f + 90.f * i / seg) * kPi / 180.f;
            Vec2 p{corners[c].x + r * std::cos(a), corners[c].y + r * std::sin(a)};
            if (out.empty() || !same(out.back(), p)) out.push_back(p);
        }
    // The last corner ends at 360 degrees, which is the first point again when the right side has
    // no straight part.
    if (out.size() > 1 && same(out.front(), out.back())) out.pop_back();
    return out;
}

std::vector<Vec2> circleOutline(float r, int segments, Vec2 c) {
    std::vector<Vec2> out;
    for (int i = 0; i < segments; ++i) {
        // The last point stops one step short of the full turn, as the users of an outline close
        // it themselves.
        float a = 2 * kPi * i / segments;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

std::shared_ptr<const Mesh> rect(float w, float h) {
    auto m = std::make_shared<Mesh>();
    m->addPolygon({{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}});
    return m;
}

std::shared_ptr<const Mesh> shadowRim(const std::vector<Vec2>& outline, float drop) {
    auto m = std::make_shared<Mesh>();
    if (outline.size() < 3 || drop <= 0) return m;
    // The lowest and highest point of the outline over x (it is convex).
    auto span = [&outline](float x, float& lo, float& hi) {
        lo = 1e30f;
        hi = -1e30f;
        for (size_t i = 0; i < outline.size(); ++i) {
            const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
            if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) continue;
            if (a.x == b.x) {
                lo = std::min({lo, a.y, b.y});
                hi = std::max({hi, a.y, b.y});
                continue;
            }
            const float y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    };
    std::vector<float> xs;
    for (const Vec2& p : outline) xs.push_back(p.x);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end(), [](float a, float b) { return b - a < 1e-4f; }),
             xs.end());
    // Between the shadow's bottom and the body's, or the shadow's top where the body is
    // thinner than the drop (the ends of a pill); both are straight between outline corners,
    // so where the two cross is found on a straight line too.
    struct Column {
        float x, lower, upper;
    };
    std::vector<Column> cols;
    // The rim reaches a little under the body, and up the whole of its sides: where the two
    // edges run close the shadow's soft edge still shows beside the body's.
    const float under = std::max(6.f, drop);
    const float left = xs.front() + under, right = xs.back() - under;
    auto column = [&span, drop, under](float x, bool side) {
        float lo, hi;
        span(x, lo, hi);
        return Column{x, lo - drop, side ? hi - drop : std::min(lo + under, hi - drop)};
    };
    if (left < right) {
        xs.push_back(left);
        xs.push_back(right);
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end(), [](float a, float b) { return b - a < 1e-4f; }),
                 xs.end());
    }
    bool lastSide = false;
    for (size_t i = 0; i < xs.size(); ++i) {
        // Next to the sides the next corner is reached on a slope, never a vertical step, so
        // no triangle has no area.
        const bool side = left < right && (xs[i] <= left || xs[i] >= right);
        const Column c = column(xs[i], side);
        if (!cols.empty() && !side && !lastSide) {
            float lo0, hi0, lo1, hi1;
            span(cols.back().x, lo0, hi0);
            span(c.x, lo1, hi1);
            const float d0 = lo0 + under - (hi0 - drop), d1 = lo1 + under - (hi1 - drop);
            if ((d0 < 0) != (d1 < 0) && d0 != d1) {
                const float t = d0 / (d0 - d1);
                cols.push_back(column(cols.back().x + (c.x - cols.back().x) * t, false));
            }
        }
        cols.push_back(c);
        lastSide = side;
    }
    for (size_t i = 0; i < cols.size(); ++i) {
        m->positions.push_back({cols[i].x, cols[i].lower});
        m->positions.push_back({cols[i].x, std::max(cols[i].upper, cols[i].lower)});
        m->colors.push_back(Color::white());
        m->colors.push_back(Color::white());
        if (i == 0) continue;
        const int l0 = 2 * static_cast<int>(i) - 2, u0 = l0 + 1, l1 = l0 + 2, u1 = l0 + 3;
        m->indices.insert(m->indices.end(), {l0, l1, u1, l0, u1, u0});
    }
    return m;
}

std::shared_ptr<const Mesh> roundedRect(float w, float h, float radius, int seg) {
    auto m = std::make_shared<Mesh>();
    m->addPolygon(roundedRectOutline(w, h, radius, seg));
    return m;
}

std::shared_ptr<const Mesh> roundedRectShaded(float w, float h, float radius, Color top,
                                              Color bottom) {
    auto m = std::make_shared<Mesh>();
    auto outline = roundedRectOutline(w, h, radius, 6);
    int base = 0;
    m->positions.push_back({0, 0});
    m->colors.push_back(lerp(bottom, top, 0.5f));
    for (auto p : outline) {
        m->positions.push_back(p);
        // Maps y = -h/2 to 0 (bottom colour) and y = h/2 to 1 (top colour); the centre vertex gets
        // the halfway mix.
        m->colors.push_back(lerp(bottom, top, (p.y / h) + 0.5f));
    }
    int n = static_cast<int>(outline.size());
    for (int i = 0; i < n; ++i) m->indices.insert(m->indices.end(), {base, 1 + i, 1 + (i + 1) % n});
    return m;
}

std::shared_ptr<const Mesh> circle(float r, int segments) {
    auto m = std::make_shared<Mesh>();
    m->addPolygon(circleOutline(r, segments));
    return m;
}

std::shared_ptr<const Mesh> ring(float r, float thickness, int segments) {
    auto m = std::make_shared<Mesh>();
    // Both circles use the same segment count, so paired points share an angle. The thickness goes
    // inwards from `r`.
    m->addBand(circleOutline(r, segments), circleOutline(r - thickness, segments), Color::white(),
               Color::white());
    return m;
}

std::shared_ptr<const Mesh> star(int points, float outer, float inner) {
    std::vector<Vec2> out;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at 90 degrees so the first tip points up. Five points give ten vertices 36
        // degrees apart, with tips at the even ones.
        float a = kPi / 2 + kPi * i / points;
        float r = (i % 2 == 0) ? outer : inner;
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    auto m = std::make_shared<Mesh>();
    m->addFan({0, 0}, out);
    return m;
}

std::shared_ptr<const Mesh> glow(float r, int segments) {
    auto m = std::make_shared<Mesh>();
    m->addFan({0, 0}, circleOutline(r, segments), Color::white(), Color(1, 1, 1, 0));
    return m;
}

}  // namespace shapes
}  // namespace engine
