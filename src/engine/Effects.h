#pragma once
// A streak behind a moving object, and a simple particle emitter.
#include <deque>
#include <vector>

#include "engine/Sprite.h"

namespace engine {

/// Records where its node has been and draws a tapering strip through those points.
class Trail : public WorldDrawable {
  public:
    explicit Trail(std::string name = "Trail") : WorldDrawable(std::move(name)) {}
    bool emitting = false;
    float time = 0.12f;  ///< seconds a point lives
    float width = 0.9f;  ///< world units at the head
    Color startColor = Color::white(), endColor = Color(1, 1, 1, 0);
    void Clear() { points_.clear(); }
    /// Record the current position and let old points expire. The owner calls it each frame
    /// while the trail emits or still shows points (most trails are idle, so the world does
    /// not visit them).
    void Tick();
    bool idle() const { return !emitting && points_.empty(); }
    void draw(DrawList& out, const Affine& toCanvas) const override;

  private:
    struct Point {
        Vec2 p;
        double t;
    };
    std::deque<Point> points_;
};

/// Bursts of small shapes flying out with gravity, fading and shrinking over their life.
class ParticleEmitter : public WorldDrawable {
  public:
    explicit ParticleEmitter(std::string name = "Particles") : WorldDrawable(std::move(name)) {}
    std::shared_ptr<const Mesh> shape;
    std::vector<Color> palette{Color::white()};
    float lifetime = 1.f, speedMin = 2, speedMax = 6, sizeMin = 0.08f, sizeMax = 0.18f;
    float gravity = -6.f;
    float spreadDegrees = 360, directionDegrees = 90;
    bool unscaled = true;
    void Emit(int count);
    /// Some particle is still alive.
    bool IsAlive() const { return !particles_.empty(); }
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }
    void draw(DrawList& out, const Affine& toCanvas) const override;

  private:
    struct Particle {
        Vec2 p, v;
        float age, life, size, spin, angle;
        Color c;
    };
    std::vector<Particle> particles_;
};

}  // namespace engine
