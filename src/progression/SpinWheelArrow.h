#pragma once
// The pointer at the top of the wheel: a physics body on a hinge that a steady torque holds
// against its stop, and that the wheel's pegs knock aside as they pass. Decoration only: the
// prize is decided before the wheel turns, and nothing reads the pointer back.
#include <cstdint>
#include <memory>

#include "engine/Random.h"
#include "progression/WheelArt.h"

class b2World;
class b2Body;
class GameState;
class SpinWheel;

class SpinWheelArrow : public MeshImage {
  public:
    /// Canvas pixels per metre of the pointer's physics.
    static constexpr float PIXELS_PER_METRE = 100;
    /// Where the hinge sits above the wheel's centre, and the pointer's size (pixels).
    static constexpr float HINGE_HEIGHT = 470;
    static constexpr float WIDTH = 84;
    static constexpr float LENGTH = 150;
    /// The stop: the pointer rests hanging straight down and swings at most this far aside.
    static constexpr float MAX_SWING_DEGREES = 62;

    SpinWheelArrow(const GameState& screen, const SpinWheel& wheel);
    ~SpinWheelArrow() override;

    /// The pointer's swing in degrees (0 at rest, negative when knocked aside).
    float SwingDegrees() const;
    /// Pegs that have knocked the pointer since it was made.
    int Knocks() const { return knocks_; }

    /// The physics runs at the engine's fixed step while the screen is drawn.
    void onFixedUpdate() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

  private:
    class Contacts;
    void OnKnock(int peg);
    bool touching() const;

    const GameState& screen_;
    const SpinWheel& wheel_;
    std::unique_ptr<b2World> physics_;
    std::unique_ptr<Contacts> contacts_;
    b2Body* pointer_ = nullptr;
    b2Body* pegs_ = nullptr;
    float followed_ = 0;  ///< the wheel angle the pegs were last moved to
    float torque_ = 0;
    int knocks_ = 0;
    int lastPeg_ = -1;  ///< the peg that knocked last, until the pointer is back at rest
    double lastKnockSound_ = -1;
    /// The knock's pitch varies; its own generator keeps the world's seeded one for the game.
    engine::Random pitch_{0x5eed};
};
