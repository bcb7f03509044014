/*
 * Builds the tutorial's hand and ring, and moves them in a repeating tap. Init hides both parts,
 * Show places the node and starts the loop, and Hide ends it. The handAnim flag ties these
 * together: onUpdate poses the hand only while it is set, and the tweens started by Show and Hide
 * handle the ring's size and the hand's final fade.
 */
#include "gameplay/TutorialAnim.h"

#include <cmath>

#include "engine/Tweens.h"
#include "engine/World.h"

using namespace engine;

namespace {
constexpr float kLoop = 1.1f;  // seconds of one tap

// The outline is an upper half circle around b, then a lower half circle around a,
// counter-clockwise; the straight sides come from joining their ends. With seg = 10 that gives 22
// points. The half circles do not turn with the bar, so it suits bars that stand nearly upright.
std::vector<Vec2> capsule(Vec2 a, Vec2 b, float r, int seg = 10) {
    // A rounded bar from a to b (a below b), as one outline.
    std::vector<Vec2> out;
    const float pi = 3.14159265f;
    for (int i = 0; i <= seg; ++i) {
        float t = pi * i / seg;
        out.push_back({b.x + r * std::cos(t), b.y + r * std::sin(t)});
    }
    for (int i = 0; i <= seg; ++i) {
        float t = pi + pi * i / seg;
        out.push_back({a.x + r * std::cos(t), a.y + r * std::sin(t)});
    }
    return out;
}
}  // namespace

std::shared_ptr<const Mesh> TutorialAnim::HandPicture() {
    // Built on the first call and shared by every hand afterwards, which is why it is handed out
    // as const.
    static const auto m = [] {
        auto mesh = std::make_shared<Mesh>();
        const Color skin = Color::hex(0xffd9b8), shade = Color::hex(0xf0b990),
                    edge = Color::hex(0x6b4026), cuff = Color::hex(0x4d6bff);
        auto rect = [](Vec2 c, float w, float h, float r) {
            auto pts = shapes::roundedRectOutline(w, h, r, 6);
            for (Vec2& p : pts) p = p + c;
            return pts;
        };
        // Every part has a dark rim drawn first, so the hand reads on any board colour.
        const float rim = 0.03f;
        struct Bar {
            Vec2 a, b;
            float r;
            Color c;
        };
        const Bar bars[] = {{{-0.21f, -0.3f}, {-0.17f, -0.1f}, 0.06f, shade},  // thumb
                            {{0.12f, -0.06f}, {0.12f, 0.0f}, 0.055f, shade},   // curled fingers
                            {{0.22f, -0.08f}, {0.22f, -0.03f}, 0.05f, shade},
                            {{0, -0.05f}, {0, 0.42f}, 0.085f, skin}};  // pointing finger
        const Vec2 palmAt{0.03f, -0.22f}, cuffAt{0.03f, -0.47f};
        // Growing the size by 2 * rim and the corner radius by rim keeps the edge equally wide all
        // round: the palm's 0.46 width becomes 0.52, 0.03 on each side.
        mesh->addPolygon(rect(palmAt, 0.46f + 2 * rim, 0.42f + 2 * rim, 0.14f + rim), edge);
        for (const Bar& b : bars) mesh->addPolygon(capsule(b.a, b.b, b.r + rim), edge);
        mesh->addPolygon(rect(cuffAt, 0.52f + 2 * rim, 0.13f + 2 * rim, 0.05f + rim), edge);
        // The palm's fill goes over the bars' rims and the bars' fills go over the palm, so no
        // dark line cuts a finger off at its base. The palm's top is at -0.01 and the pointing
        // finger starts at -0.05, inside it.
        mesh->addPolygon(rect(palmAt, 0.46f, 0.42f, 0.14f), skin);
        for (const Bar& b : bars) mesh->addPolygon(capsule(b.a, b.b, b.r), b.c);
        mesh->addPolygon(rect(cuffAt, 0.52f, 0.13f, 0.05f), cuff);
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}

TutorialAnim::TutorialAnim() : Node("TutorialHand") {
    trailParent = add<SpriteRenderer>("Ring", shapes::ring(0.34f, 0.06f, 40));
    trailParent->sortingOrder = 40;
    trailParent->color = Color(1, 1, 1, 0.55f);
    trailParent->setLocalPosition({0, 0.62f, 0});
    hand = add<SpriteRenderer>("Hand", HandPicture());
    hand->sortingOrder = 41;
    hand->setLocalScale(1.5f);
}

void TutorialAnim::Init() {
    trailParent->setLocalScale(0.f);
    hand->color.a = 0;
    handAnim = false;
}

void TutorialAnim::Show(float x, float y) {
    setLocalPosition({x, y, 0});
    home_ = {0, 0, 0};
    handAnim = true;
    phase_ = 0;
    // A shrink left over from Hide would otherwise pull against the growth started next.
    world()->tweens.kill(trailParent);
    tw::Scale(trailParent, 1, 0.5f);
}

void TutorialAnim::Hide() {
    // Cleared first, because onUpdate raises the hand's alpha each frame and would work against
    // the fade below.
    handAnim = false;
    world()->tweens.kill(trailParent);
    tw::Scale(trailParent, 0, 0.3f);
    world()->tweens.kill(hand);
    tw::Fade(hand, 0, 0.2f);
}

void TutorialAnim::onUpdate() {
    if (!handAnim) return;
    phase_ += world()->time.deltaTime;
    const float t = std::fmod(phase_, kLoop) / kLoop;
    // Fade in, reach up to the column, press, and let go.
    hand->color.a = std::min(1.f, hand->color.a + world()->time.deltaTime * 5);
    // Rises along a quarter sine to 1 at t = 0.45, then falls evenly to 0 at t = 1, so neither the
    // turn nor the loop's restart jumps. At t = 0.225 reach is about 0.71 and the hand's y about
    // -0.07.
    const float reach = t < 0.45f ? std::sin(t / 0.45f * 1.5707963f) : 1 - (t - 0.45f) / 0.55f;
    hand->setLocalPosition({0.08f, -0.25f + 0.25f * reach, 0});
    // The press straddles the highest point, from 0.44 s to about 0.6 s of the 1.1 s loop, with
    // the scale at 1.38 instead of 1.5.
    const float press = t > 0.4f && t < 0.55f ? 0.92f : 1.f;
    hand->setLocalScale(1.5f * press);
    trailParent->color.a = 0.25f + 0.3f * reach;
}
