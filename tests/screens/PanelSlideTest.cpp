// The slide and colour helpers of ExtensionMethods.
#include <gtest/gtest.h>

#include "core/Constant.h"
#include "engine/Sprite.h"
#include "engine/World.h"
#include "engine/ui/Widgets.h"
#include "framework/ExtensionMethods.h"

using engine::Vec2;

namespace {
// Offsets are in anchor units, where 1 is a full parent width or height and y grows upward. A
// panel resting at anchorMin {0.1, 0.2} that goes Left therefore lies at {-0.9, 0.2}.
struct SlideCase {
    eDirection direction;
    Vec2 offset;
};
const SlideCase kDirections[] = {
    {eDirection::Left, {-1, 0}},
    {eDirection::Right, {1, 0}},
    {eDirection::Top, {0, 1}},
    {eDirection::Bottom, {0, -1}},
};
const Vec2 kMin{0.1f, 0.2f}, kMax{0.9f, 0.7f};

void expectNear(Vec2 a, Vec2 b, const char* what, int dir) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what << " direction " << dir;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what << " direction " << dir;
}

class SlideTest : public ::testing::Test {
  protected:
    // The scope is declared after the world: members are built in this order and torn down in
    // reverse, so the scope never outlives its world.
    engine::World world;
    engine::World::Scope scope{world};
    engine::UINode* panel = world.canvas().add<engine::UINode>("Panel");
    void run(float s) {
        // Adding a half rounds to the nearest whole frame, so 0.35 s is 21 steps even if the float
        // product falls just short.
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) world.step(1.f / 60);
    }
};
}  // namespace

TEST_F(SlideTest, ShowComesInFromOneParentSizeAwayOnRealTime) {
    // With game time frozen, the slide can only finish if it runs on unscaled time.
    world.time.timeScale = 0;
    for (const auto& c : kDirections) {
        int dir = static_cast<int>(c.direction);
        // Set wrong again for each direction, so that Show has to activate the panel and bring its
        // scale back to 1.
        panel->setActive(false);
        panel->setLocalScale(0.5f);
        int calls = 0;
        ExtensionMethods::Show(
            *panel, c.direction, kMin, kMax, [&] { ++calls; }, {}, engine::Ease::OutBack, 0.3f,
            0.2f);
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_EQ(panel->localScale(), Vec2(1, 1));
        expectNear(panel->anchorMin, kMin + c.offset, "start min", dir);
        expectNear(panel->anchorMax, kMax + c.offset, "start max", dir);
        run(0.15f);  // still in its delay
        expectNear(panel->anchorMin, kMin + c.offset, "delayed min", dir);
        // 0.55 s have now passed, beyond the 0.2 s delay plus the 0.3 s slide.
        run(0.4f);
        expectNear(panel->anchorMin, kMin, "end min", dir);
        expectNear(panel->anchorMax, kMax, "end max", dir);
        EXPECT_EQ(calls, 1) << dir;
    }
}

TEST_F(SlideTest, HideLeavesByOneParentSizeAndStaysActive) {
    world.time.timeScale = 0;
    for (const auto& c : kDirections) {
        int dir = static_cast<int>(c.direction);
        int calls = 0;
        ExtensionMethods::Hide(
            *panel, c.direction, kMin, kMax, [&] { ++calls; }, engine::Ease::InBack, {}, 0.f, 0.3f);
        // From the second direction on, the panel still lies where the last Hide left it, so Hide
        // must put it back at its resting anchors at once.
        expectNear(panel->anchorMin, kMin, "start min", dir);
        run(0.35f);
        expectNear(panel->anchorMin, kMin + c.offset, "end min", dir);
        expectNear(panel->anchorMax, kMax + c.offset, "end max", dir);
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_EQ(calls, 1) << dir;
    }
}

TEST_F(SlideTest, NewSlideStopsTheRunningOne) {
    int shown = 0;
    ExtensionMethods::Show(*panel, eDirection::Left, kMin, kMax, [&] { ++shown; });
    run(0.1f);
    ExtensionMethods::Hide(*panel, eDirection::Right, kMin, kMax);
    run(0.5f);
    // The first slide was cut short, so its end callback must not run.
    EXPECT_EQ(shown, 0);
    expectNear(panel->anchorMin, kMin + Vec2(1, 0), "hidden", 1);
}

TEST_F(SlideTest, CustomCurveReplacesTheEase) {
    // A constant curve takes timing out of the result: at 0.1 s of 0.3 s the panel is half the
    // offset away, with anchorMin y at 0.2 - 0.5 = -0.3.
    auto half = [](float) { return 0.5f; };
    ExtensionMethods::Show(*panel, eDirection::Bottom, kMin, kMax, {}, half, engine::Ease::OutBack,
                           0.3f, 0.f);
    run(0.1f);
    expectNear(panel->anchorMin, kMin + Vec2(0, -0.5f), "halfway", 3);
}

TEST(ColourHelpers, KeepTheOtherChannels) {
    // The two alphas differ, so a helper that copied the whole colour would fail the check.
    const engine::Color base(0.2f, 0.4f, 0.6f, 0.8f), other(0.9f, 0.1f, 0.3f, 0.25f);
    engine::Image image;
    engine::Label label;
    engine::SpriteRenderer sprite;
    image.color = label.color = sprite.color = base;
    ExtensionMethods::SetColorWithOutAlpha(image, other);
    ExtensionMethods::SetColorWithOutAlpha(label, other);
    ExtensionMethods::SetColorWithOutAlpha(sprite, other);
    for (const engine::Color& c : {image.color, label.color, sprite.color})
        EXPECT_EQ(c, other.withAlpha(base.a));
    ExtensionMethods::SetAlpha(image, 0.5f);
    ExtensionMethods::SetAlpha(label, 0.5f);
    ExtensionMethods::SetAlpha(sprite, 0.5f);
    for (const engine::Color& c : {image.color, label.color, sprite.color})
        EXPECT_EQ(c, other.withAlpha(0.5f));
    image.anchoredPosition = {7, 8};
    ExtensionMethods::UpdateAnchorPosY(image, 3);
    EXPECT_EQ(image.anchoredPosition, Vec2(7, 3));
}
