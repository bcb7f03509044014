/*
 * Checks that ExactExponent undoes PowerOfTwo exactly and answers -1 for the other values tried,
 * which include powers below one such as 0.5.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "framework/PowerOfTwo.h"

using AFramework::ExactExponent;
using AFramework::IsPowerOfTwo;
using AFramework::PowerOfTwo;

TEST(PowerOfTwo, ExponentOfEveryBlockNumberAndOneBeyond) {
    EXPECT_EQ(ExactExponent(1.0), 0);
    for (int e = 1; e <= 309; ++e) {
        const double v = PowerOfTwo(e);
        ASSERT_TRUE(std::isfinite(v)) << e;
        EXPECT_EQ(ExactExponent(v), e);
        // The neighbouring doubles are not powers of two.
        EXPECT_EQ(ExactExponent(std::nextafter(v, 0.0)), -1) << e;
        // One step to either side of a power must already fail, which rules out a rounded
        // logarithm.
        EXPECT_EQ(ExactExponent(std::nextafter(v, INFINITY)), -1) << e;
    }
    EXPECT_EQ(ExactExponent(PowerOfTwo(1023)), 1023);
    // The largest finite double lies just below 2^1024, so 1023 is the last exponent that stays
    // finite.
    EXPECT_TRUE(std::isinf(PowerOfTwo(1024)));
}

TEST(PowerOfTwo, NonPowersHaveNoExponent) {
    const double values[] = {0.0,  -0.0,          -1.0,    -2.0,    0.5, 1.5,      3.0,      6.0,
                             12.0, 3 * 1048576.0, DBL_MAX, DBL_MIN, NAN, INFINITY, -INFINITY};
    for (double v : values) {
        EXPECT_EQ(ExactExponent(v), -1) << v;
        EXPECT_FALSE(IsPowerOfTwo(v)) << v;
    }
}
