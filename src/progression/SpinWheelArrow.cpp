#include "progression/SpinWheelArrow.h"

#include <box2d/box2d.h>

#include <cmath>

#include "data/GameData.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "framework/AudioSystem.h"
#include "platform/Haptics.h"
#include "progression/SpinWheel.h"
#include "screens/GameState.h"

namespace {
using engine::kPi;
constexpr float kDeg = kPi / 180.f;
// The fixed step is cut in four so a fast spin cannot carry a peg through the pointer.
constexpr int kSubsteps = 4;
// The steady torque that holds the pointer against its stop, as an angular acceleration.
constexpr float kRestoreAcceleration = 260.f;
// A peg's knock adds to what the contact itself does, so even a slow peg flicks the pointer.
constexpr float kKnockAcceleration = 1800.f;

float metres(float pixels) {
    return pixels / SpinWheelArrow::PIXELS_PER_METRE;
}
float wrap180(float degrees) {
    float d = std::fmod(degrees + 180.f, 360.f);
    if (d < 0) d += 360.f;
    return d - 180.f;
}
}  // namespace

class SpinWheelArrow::Contacts : public b2ContactListener {
  public:
    explicit Contacts(SpinWheelArrow& arrow) : arrow_(arrow) {}
    void BeginContact(b2Contact* contact) override {
        // Pegs carry their number plus one; the pointer's own fixture carries nothing.
        const uintptr_t a = contact->GetFixtureA()->GetUserData().pointer;
        const uintptr_t b = contact->GetFixtureB()->GetUserData().pointer;
        arrow_.OnKnock(static_cast<int>(a ? a : b) - 1);
    }

  private:
    SpinWheelArrow& arrow_;
};

SpinWheelArrow::SpinWheelArrow(const GameState& screen, const SpinWheel& wheel)
    : MeshImage("Pointer"), screen_(screen), wheel_(wheel) {
    physics_ = std::make_unique<b2World>(b2Vec2(0, 0));
    contacts_ = std::make_unique<Contacts>(*this);
    physics_->SetContactListener(contacts_.get());

    // The pegs turn with the wheel about its centre.
    b2BodyDef pegsDef;
    pegsDef.type = b2_kinematicBody;
    pegs_ = physics_->CreateBody(&pegsDef);
    for (int k = 0; k < SpinWheel::PRIZE_COUNT; ++k) {
        const float a = (90.f - 45.f * (static_cast<float>(k) + 0.5f)) * kDeg;
        b2CircleShape peg;
        peg.m_radius = metres(SpinWheel::PEG_RADIUS);
        peg.m_p.Set(metres(SpinWheel::PEG_RING) * std::cos(a),
                    metres(SpinWheel::PEG_RING) * std::sin(a));
        b2FixtureDef fixture;
        fixture.shape = &peg;
        fixture.userData.pointer = static_cast<uintptr_t>(k) + 1;
        pegs_->CreateFixture(&fixture);
    }

    // The pointer hangs from its hinge above the rim.
    b2BodyDef hingeDef;
    b2Body* hinge = physics_->CreateBody(&hingeDef);
    b2BodyDef pointerDef;
    pointerDef.type = b2_dynamicBody;
    pointerDef.position.Set(0, metres(HINGE_HEIGHT));
    pointerDef.angularDamping = 4.f;
    pointerDef.bullet = true;
    pointer_ = physics_->CreateBody(&pointerDef);
    const float w = metres(WIDTH) / 2, l = metres(LENGTH);
    b2Vec2 outline[] = {
        {-w, w * 0.6f}, {w, w * 0.6f}, {w * 0.55f, -l * 0.6f}, {0, -l}, {-w * 0.55f, -l * 0.6f}};
    b2PolygonShape body;
    body.Set(outline, 5);
    b2FixtureDef fixture;
    fixture.shape = &body;
    fixture.density = 1;
    fixture.friction = 0.1f;
    fixture.restitution = 0.3f;
    pointer_->CreateFixture(&fixture);
    b2RevoluteJointDef joint;
    joint.Initialize(hinge, pointer_, pointer_->GetPosition());
    joint.enableLimit = true;
    joint.lowerAngle = -MAX_SWING_DEGREES * kDeg;
    joint.upperAngle = 0;
    physics_->CreateJoint(&joint);
    torque_ = pointer_->GetInertia() * kRestoreAcceleration;

    place({0.5f, 0.5f}, {0, HINGE_HEIGHT}, {0, 0});
    // Gold in every skin: the one thing on the wheel that must always stand out.
    mesh = wheel_art::Pointer(WIDTH, LENGTH, engine::Color::hex(0xffc83d),
                              engine::Color::hex(0xe09a1a));
}

SpinWheelArrow::~SpinWheelArrow() = default;

float SpinWheelArrow::SwingDegrees() const {
    return pointer_->GetAngle() / kDeg;
}

void SpinWheelArrow::onFixedUpdate() {
    if (!screen_.canvasEnabled()) return;
    // Move the pegs to where the wheel stands now, as a velocity so contacts push the pointer.
    const float turned = wrap180(wheel_.Angle() - followed_);
    followed_ = wheel_.Angle();
    const float dt = engine::Time::kFixedStep / kSubsteps;
    pegs_->SetAngularVelocity(turned * kDeg / engine::Time::kFixedStep);
    for (int i = 0; i < kSubsteps; ++i) {
        pointer_->ApplyTorque(torque_, true);
        physics_->Step(dt, 8, 3);
    }
    // Keep the pegs exactly on the wheel: the velocity steps above may drift by a hair.
    pegs_->SetTransform(pegs_->GetPosition(), followed_ * kDeg);
    pegs_->SetAngularVelocity(0);
    // Back at its stop and free, the pointer is ready to be knocked by any peg again.
    if (SwingDegrees() > -1.f && !touching()) lastPeg_ = -1;
}

bool SpinWheelArrow::touching() const {
    for (const b2ContactEdge* e = pointer_->GetContactList(); e; e = e->next)
        if (e->contact->IsTouching()) return true;
    return false;
}

void SpinWheelArrow::onUpdate() {
    setLocalRotation(SwingDegrees());
}

void SpinWheelArrow::OnKnock(int peg) {
    // A peg the pointer leans on touches it again and again as it bounces; that is one knock.
    if (peg == lastPeg_) return;
    lastPeg_ = peg;
    ++knocks_;
    pointer_->ApplyAngularImpulse(
        -pointer_->GetInertia() * kKnockAcceleration * engine::Time::kFixedStep / kSubsteps, true);
    engine::World* w = world();
    const double now = w ? w->time.unscaledTime : 0;
    // A fast wheel knocks many times a second; the sound and the tap keep a small gap.
    if (now - lastKnockSound_ < 0.045) return;
    lastKnockSound_ = now;
    if (GameData::GetIsVibrate()) platform::Haptics::lightImpact();
    AudioSystem::playEffect("Put", 0.6f, pitch_.range(0.9f, 1.1f));
}
