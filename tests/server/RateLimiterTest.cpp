#include <gtest/gtest.h>

#include "server/RateLimiter.h"

using leaderboard::RateLimiter;
using namespace std::chrono_literals;

TEST(LeaderboardRateLimiter, BurstThenOneTokenPerInterval) {
    RateLimiter limiter(/*perMinute=*/6, /*burst=*/2);  // one token every 10 s
    const auto t0 = RateLimiter::Clock::time_point{} + 1000s;
    int retry = 0;
    EXPECT_TRUE(limiter.allow("a", t0, retry));
    EXPECT_TRUE(limiter.allow("a", t0, retry));
    EXPECT_FALSE(limiter.allow("a", t0, retry));
    EXPECT_EQ(retry, 10);
    EXPECT_FALSE(limiter.allow("a", t0 + 4s, retry));
    EXPECT_EQ(retry, 6);
    EXPECT_TRUE(limiter.allow("a", t0 + 10s, retry));
    EXPECT_FALSE(limiter.allow("a", t0 + 11s, retry));
    // A long pause refills only up to the burst.
    EXPECT_TRUE(limiter.allow("a", t0 + 1h, retry));
    EXPECT_TRUE(limiter.allow("a", t0 + 1h, retry));
    EXPECT_FALSE(limiter.allow("a", t0 + 1h, retry));
    // Ids are counted apart.
    EXPECT_TRUE(limiter.allow("b", t0 + 1h, retry));
}

TEST(LeaderboardRateLimiter, ForgetsPlayersWhoseBucketIsFullAgain) {
    RateLimiter limiter(60, 1);
    const auto t0 = RateLimiter::Clock::time_point{} + 1000s;
    int retry = 0;
    for (int i = 0; i < 5000; ++i) limiter.allow("id" + std::to_string(i), t0, retry);
    EXPECT_EQ(limiter.tracked(), 5000u);
    // Two seconds later every bucket has refilled: a sweep drops the old ones.
    for (int i = 0; i < 9000; ++i) limiter.allow("new" + std::to_string(i), t0 + 2s, retry);
    EXPECT_EQ(limiter.tracked(), 9000u);
    // A player still inside the limit is kept by a sweep.
    RateLimiter strict(1, 1);
    EXPECT_TRUE(strict.allow("kept", t0, retry));
    // Appended, not "x" + to_string: GCC 12 at -O3 warns (-Wrestrict) on the latter.
    for (int i = 0; i < 5000; ++i)
        strict.allow(std::string("x").append(std::to_string(i)), t0, retry);
    EXPECT_FALSE(strict.allow("kept", t0 + 1s, retry));
}

TEST(LeaderboardRateLimiter, ZeroRateMeansNoLimit) {
    RateLimiter limiter(0, 1);
    int retry = 0;
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(limiter.allow("a", retry));
}
