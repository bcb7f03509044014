/*
 * Keeps short histories for two effects and turns them into draw commands. A trail's Tick adds
 * timed points while emitting and drops expired ones, and its draw rebuilds one ribbon mesh from
 * those left. Emit appends particles that onUpdate then moves, ages and removes, and the emitter's
 * draw issues one command per survivor, all sharing the same shape mesh. Stored points are not
 * tied to the node, so what was left behind stays put when it moves.
 */
#include "engine/Effects.h"

#include "engine/World.h"

namespace engine {

void Trail::Tick() {
    double now = world()->time.time;
    if (emitting) {
        Vec2 p = position().xy();
        // Points within 0.02 of the last one are skipped, so a resting object adds none and its
        // trail still empties as old points expire.
        if (points_.empty() || (points_.back().p - p).length() > 0.02f) points_.push_back({p, now});
    }
    while (!points_.empty() && now - points_.front().t > time) points_.pop_front();
}

void Trail::draw(DrawList& out, const Affine& toCanvas) const {
    if (points_.size() < 2) return;
    auto mesh = std::make_shared<Mesh>();
    Vec2 head = position().xy();
    std::vector<Vec2> pts;
    for (auto& p : points_) pts.push_back(p.p);
    if (emitting) pts.push_back(head);
    size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        // The last point has no successor and reuses the segment before it. Coincident points have
        // no direction, so they take a fixed normal rather than divide by zero.
        Vec2 d = (i + 1 < n) ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
        float len = d.length();
        Vec2 nrm = len > 1e-6f ? Vec2{-d.y / len, d.x / len} : Vec2{1, 0};
        float k = n > 1 ? static_cast<float>(i) / (n - 1) : 1;  // 0 tail .. 1 head
        float w = width * 0.5f * k;
        Color c = lerp(endColor, startColor, k);
        mesh->positions.push_back(pts[i] + nrm * w);
        mesh->positions.push_back(pts[i] - nrm * w);
        mesh->colors.push_back(c);
        mesh->colors.push_back(c);
        if (i + 1 < n) {
            int b = static_cast<int>(i * 2);
            mesh->indices.insert(mesh->indices.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
        }
    }
    DrawCommand c;
    c.mesh = mesh;
    c.transform = toCanvas;
    c.tint = color;
    out.commands.push_back(std::move(c));
}

void ParticleEmitter::Emit(int count) {
    Random& r = world()->rng;
    Vec2 origin = position().xy();
    for (int i = 0; i < count; ++i) {
        float a =
            (directionDegrees + r.range(-spreadDegrees / 2, spreadDegrees / 2)) * 3.14159265f / 180;
        float s = r.range(speedMin, speedMax);
        Particle p;
        p.p = origin;
        p.v = {std::cos(a) * s, std::sin(a) * s};
        p.age = 0;
        p.life = lifetime * r.range(0.7f, 1.f);
        p.size = r.range(sizeMin, sizeMax);
        p.spin = r.range(-360.f, 360.f);
        p.angle = r.range(0.f, 360.f);
        p.c = palette[static_cast<size_t>(r.range(0, static_cast<int>(palette.size())))];
        particles_.push_back(p);
    }
}

void ParticleEmitter::onUpdate() {
    float dt = unscaled ? world()->time.unscaledDeltaTime : world()->time.deltaTime;
    for (auto& p : particles_) {
        p.age += dt;
        p.v.y += gravity * dt;
        // Raising 0.4 to dt keeps drag independent of frame rate: one second leaves 40% of the
        // velocity, in one step or sixty.
        p.v = p.v * std::pow(0.4f, dt);
        p.p += p.v * dt;
        p.angle += p.spin * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleEmitter::draw(DrawList& out, const Affine& toCanvas) const {
    if (!shape) return;
    for (auto& p : particles_) {
        float k = 1 - p.age / p.life;
        DrawCommand c;
        c.mesh = shape;
        c.transform = toCanvas * Affine::translate(p.p.x, p.p.y) * Affine::rotate(p.angle) *
                      Affine::scale(p.size, p.size);
        // The fade starts after a third of the life: at half-life k is 0.5, which gives 0.75.
        c.tint = p.c * Color(1, 1, 1, std::min(1.f, k * 1.5f) * color.a);
        out.commands.push_back(std::move(c));
    }
}

}  // namespace engine
