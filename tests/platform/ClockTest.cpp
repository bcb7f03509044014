/*
 * Checks that ISO UTC text and Unix seconds convert both ways, that malformed dates are refused,
 * and that a clock set in one world stays there.
 */
#include <gtest/gtest.h>

#include "engine/World.h"
#include "platform/Clock.h"

TEST(Clock, IsoUtcTextRoundTrips) {
    struct Case {
        const char* text;
        int64_t seconds;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2026-12-24T00:00:05Z", 1798070405},
        {"2000-02-29T23:59:59Z", 951868799},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the 1970 case shows the parser really wrote its 0.
        int64_t t = -1;
        ASSERT_TRUE(platform::parseIsoUtc(c.text, t)) << c.text;
        EXPECT_EQ(t, c.seconds) << c.text;
        EXPECT_EQ(platform::formatIsoUtc(c.seconds), c.text);
    }
    int64_t t = 0;
    // A date alone means midnight, 5 seconds before the second case above.
    EXPECT_TRUE(platform::parseIsoUtc("2026-12-24", t));
    EXPECT_EQ(t, 1798070400);
    for (const char* bad : {"", "2026-13-01", "2025-02-29", "2026-12-24T24:00:00Z",
                            "2026-12-24T00:00:00", "2026-12-24 00:00:00Z", "x2026-12-24"})
        EXPECT_FALSE(platform::parseIsoUtc(bad, t)) << bad;
}

TEST(Clock, EachWorldHasItsOwnClock) {
    engine::World a, b;
    {
        engine::World::Scope s(a);
        // The manual clock counts milliseconds: 5000 reads as 5 seconds.
        platform::useClock(std::make_shared<platform::ManualClock>(5000));
        EXPECT_EQ(platform::nowUnixSeconds(), 5);
    }
    engine::World::Scope s(b);
    EXPECT_GT(platform::nowUnixSeconds(), 1700000000);  // the system clock
}
