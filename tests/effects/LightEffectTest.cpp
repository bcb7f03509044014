// The twinkling lights of the home screen's buttons.
#include <gtest/gtest.h>

#include <vector>

#include "../engine/WorldFixture.h"
#include "effects/LightEffect.h"

namespace {

class Lights : public enginetest::WorldTest {};

TEST_F(Lights, TwoLightsTwinkleEveryTwoToThreeSecondsOutOfStep) {
    auto* canvas = world.root().add<engine::Canvas>("Canvas");
    LightEffect* lights[2];
    for (auto*& l : lights) {
        l = canvas->add<LightEffect>();
        // Set before the first step, because the light then drops its size to zero and its later
        // peaks are measured against this 80.
        l->sizeDelta = {80, 80};
    }
    steps(1);
    for (auto* l : lights) EXPECT_EQ(l->sizeDelta.x, 0);  // hidden until its first twinkle
    std::vector<int> at[2];
    int seen[2] = {0, 0};
    float biggest = 0;
    for (int i = 0; i < 60 * 20; ++i) {
        steps(1);
        for (int k = 0; k < 2; ++k) {
            biggest = std::max(biggest, lights[k]->sizeDelta.x);
            if (lights[k]->twinkles() != seen[k]) {
                seen[k] = lights[k]->twinkles();
                // Records the step at which the twinkle count changed, so the gaps below are
                // differences of step numbers.
                at[k].push_back(stepNo);
            }
        }
    }
    for (int k = 0; k < 2; ++k) {
        // Six twinkles span five gaps, at most 15.25 s of the 20 s run.
        ASSERT_GE(at[k].size(), 6u);
        for (size_t i = 1; i < at[k].size(); ++i) {
            // Sixty steps make a second: 150 steps are 2.5 s. The upper bound leaves three steps
            // of slack for frame rounding.
            const float gap = (at[k][i] - at[k][i - 1]) / 60.f;
            EXPECT_GE(gap, 2.f);
            EXPECT_LE(gap, 3.05f);
        }
    }
    EXPECT_NE(at[0].front(), at[1].front());
    EXPECT_GT(biggest, 40 - 1e-3f);  // at least half its size
    EXPECT_LE(biggest, 80 + 1e-3f);
}

TEST_F(Lights, ATwinkleEndsInvisibleNearItsPlace) {
    auto* canvas = world.root().add<engine::Canvas>("Canvas");
    auto* l = canvas->add<LightEffect>();
    l->sizeDelta = {80, 80};
    l->anchoredPosition = {200, 100};
    steps(1);
    while (l->twinkles() == 0) steps(1);
    // Read once the first twinkle has begun, as the light shifts from its set position by up to 50
    // units.
    const engine::Vec2 p = l->anchoredPosition;
    EXPECT_LE(std::hypot(p.x - 200, p.y - 100), 50.f + 1e-3f);
    // About 87 steps: past the 84 of the twinkle, yet short of the 120 before the next can start.
    steps(60 * 1.45f);  // grown over 0.7 s and shrunk over the next 0.7 s
    EXPECT_NEAR(l->sizeDelta.x, 0, 1e-3f);
}

}  // namespace
