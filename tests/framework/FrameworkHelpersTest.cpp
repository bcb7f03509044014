/*
 * Checks two small helpers: interpolation that holds t within 0 to 1, so t = 3 between 10 and 20
 * gives 20, and callbacks that may be empty.
 */
#include <gtest/gtest.h>

#include <functional>

#include "framework/ActionExtension.h"
#include "framework/ExtensionMethods.h"

TEST(ExtensionMethods, LerpClampsT) {
    struct Case {
        double a, b, t, expected;
    } const cases[] = {
        {10, 20, 0.25, 12.5}, {10, 20, -1, 10}, {10, 20, 3, 20}, {20, 10, 0.5, 15}, {5, 5, 0.7, 5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ExtensionMethods::Lerp(c.a, c.b, c.t), c.expected) << c.t;
    }
}

TEST(ActionExtension, CallsOnlyWhenPresent) {
    // Calling an empty std::function throws std::bad_function_call, so getting past these two
    // lines is the check.
    ActionExtension::Execute(std::function<void()>{});
    ActionExtension::Execute(std::function<void(bool)>{}, true);

    int calls = 0;
    ActionExtension::Execute([&] { ++calls; });
    bool got = false;
    ActionExtension::Execute([&](bool b) { got = b; }, true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(got);
}
