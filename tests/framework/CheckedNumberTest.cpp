/*
 * Pins down when a double may become an int or an int64: only a finite whole number inside the
 * target's range converts, and other values give nullopt. Each table row goes through both widths,
 * since 2147483648.0, for one, fits only the wider.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "framework/CheckedNumber.h"

using AFramework::ToInt64Checked;
using AFramework::ToIntChecked;

TEST(CheckedNumber, WholeNumbersInRangeOnly) {
    struct Case {
        double value;
        std::optional<int> asInt;
        std::optional<std::int64_t> asInt64;
    };
    // The int64 range is lopsided in doubles: -2^63 is exact and fits, while 2^63 - 1 has no
    // double of its own and rounds up to 2^63, which must be refused. The nextafter below
    // 2147483647.0 is in range but has a fraction, so it fails as not whole.
    const Case cases[] = {
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {7.0, 7, 7},
        {-1.0, -1, -1},
        {2147483647.0, INT_MAX, INT_MAX},
        {-2147483648.0, INT_MIN, INT_MIN},
        {2147483648.0, std::nullopt, 2147483648LL},
        {-2147483649.0, std::nullopt, -2147483649LL},
        {9007199254740993.0, std::nullopt, 9007199254740992LL},  // rounds to 2^53 on reading
        {-9223372036854775808.0, std::nullopt, LLONG_MIN},
        {9223372036854775808.0, std::nullopt, std::nullopt},  // 2^63: one past the largest
        {std::nextafter(-9223372036854775808.0, -INFINITY), std::nullopt, std::nullopt},
        {1e100, std::nullopt, std::nullopt},
        {-1e100, std::nullopt, std::nullopt},
        {DBL_MAX, std::nullopt, std::nullopt},
        {INFINITY, std::nullopt, std::nullopt},
        {-INFINITY, std::nullopt, std::nullopt},
        {NAN, std::nullopt, std::nullopt},
        {1.5, std::nullopt, std::nullopt},
        {-0.5, std::nullopt, std::nullopt},
        {DBL_MIN, std::nullopt, std::nullopt},
        {std::nextafter(2147483647.0, 0.0), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToIntChecked(c.value), c.asInt) << c.value;
        EXPECT_EQ(ToInt64Checked(c.value), c.asInt64) << c.value;
    }
}
