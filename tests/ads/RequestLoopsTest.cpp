// The background request loops count game time: banners every 8 s, interstitials every 2 s
// while none is ready, 32 s between offline banner attempts, and nothing at time scale 0.
#include <gtest/gtest.h>

#include "AdsTestSupport.h"

using namespace ads_test;

namespace {
services::LocalAdSettings noFill() {
    auto s = sureSettings();
    s.fillBanner = s.fillInterstitial = s.fillRewarded = 0;
    return s;
}
}  // namespace

TEST(RequestLoops, BannersAndInterstitialsAreAskedForOnTheirCadence) {
    AdsWorld w(noFill());
    // The first banner request comes with Init; the loops start 10 s and 12 s later.
    EXPECT_EQ(w.net->bannerLoads(), 1);
    w.run(9.9f);
    EXPECT_EQ(w.net->bannerLoads(), 1);
    EXPECT_EQ(w.net->interstitialLoads(), 0);
    w.run(0.2f);  // 10.1 s
    EXPECT_EQ(w.net->bannerLoads(), 2);
    w.run(2.0f);  // 12.1 s
    EXPECT_EQ(w.net->interstitialLoads(), 1);
    w.run(8.0f);  // 20.1 s: banners at 10, 18; interstitials at 12, 14, 16, 18, 20
    EXPECT_EQ(w.net->bannerLoads(), 3);
    EXPECT_EQ(w.net->interstitialLoads(), 5);
}

TEST(RequestLoops, StandStillWhileTheGameClockIsStopped) {
    AdsWorld w(noFill());
    w.world.time.timeScale = 0;
    w.run(40);
    EXPECT_EQ(w.net->bannerLoads(), 1);
    EXPECT_EQ(w.net->interstitialLoads(), 0);
    w.world.time.timeScale = 1;
    w.run(12.1f);
    EXPECT_EQ(w.net->bannerLoads(), 2);
    EXPECT_EQ(w.net->interstitialLoads(), 1);
}

TEST(RequestLoops, NoInterstitialIsAskedForWhileOneIsReady) {
    AdsWorld w;
    w.run(13);
    EXPECT_EQ(w.net->interstitialLoads(), 1);
    EXPECT_TRUE(w.ads->IsInterstitialAvailabie());
    w.run(20);
    EXPECT_EQ(w.net->interstitialLoads(), 1);
}

TEST(RequestLoops, OfflineBannersAreResetAndRetriedEvery32Seconds) {
    auto s = sureSettings();
    s.network = false;
    AdsWorld w(s);
    w.run(10.1f);
    EXPECT_EQ(w.net->bannerLoads(), 2);
    w.run(31.8f);  // 41.9 s
    EXPECT_EQ(w.net->bannerLoads(), 2);
    w.run(0.3f);  // 42.2 s
    EXPECT_EQ(w.net->bannerLoads(), 3);
}

TEST(RequestLoops, ABannerThatNeverAnswersIsRebuiltOnTheThirdRequest) {
    auto s = sureSettings();
    s.latencyMin = s.latencyMax = 1000;
    AdsWorld w(s);
    w.run(25.9f);  // requests at 10 and 18 meet the download
    EXPECT_EQ(w.net->bannerDestroys(), 0);
    EXPECT_EQ(w.net->bannerLoads(), 1);
    w.run(0.3f);  // the third, at 26 s
    EXPECT_EQ(w.net->bannerDestroys(), 1);
    EXPECT_EQ(w.net->bannerLoads(), 2);
    EXPECT_EQ(w.adapter().downloadingCount, 0);
}

TEST(RequestLoops, ALoadedBannerShowsWhileWantedAndHidesWhenAsked) {
    AdsWorld w;
    w.run(1);
    EXPECT_TRUE(w.net->bannerOnScreen());
    w.ads->HideBanner();
    EXPECT_FALSE(w.net->bannerOnScreen());
    w.run(20);  // a loaded banner is not asked for again and stays hidden
    EXPECT_EQ(w.net->bannerLoads(), 1);
    EXPECT_FALSE(w.net->bannerOnScreen());
    w.ads->ShowBanner();
    EXPECT_TRUE(w.net->bannerOnScreen());
}
