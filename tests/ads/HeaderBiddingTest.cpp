// Header bidding before banner and interstitial loads, the tablet rule of banners, and the
// revenue report of every impression.
#include <gtest/gtest.h>

#include "AdsTestSupport.h"
#include "analytics/RemoteConfigManager.h"

using namespace ads_test;
using AFramework::Ads::IsTablet;
using AFramework::Ads::ScreenMetrics;

// These tests build an AdsWorld, switch bidding on through the RemoteConfigManager singleton where
// they need it, ask for an ad and then advance time, so that bid and load answers arrive in order.
// The flags are set after the world is built and before the request they are meant to affect.
// Outcomes are read from counters on the network and the bidder, and from the events that
// TrackingManager::TakeEvents hands over. The revenue tests take those events once before showing
// an ad, so that anything raised while loading stays out of the count.
TEST(Tablet, LongerSideAndDiagonalDecide) {
    // Both conditions must hold. 799x799 at 50 dpi has a diagonal of 1130 / 50 = 22.6 inches yet
    // fails on pixels, while 1080x2340 at 420 dpi has plenty of pixels but only 2577 / 420 = 6.1
    // inches.
    struct Case {
        ScreenMetrics screen;
        bool tablet;
    } const cases[] = {
        {{1600, 2560, 320}, true},                             // 9.4 in
        {{1080, 2340, 420}, false},                            // 6.1 in phone
        {{799, 799, 50}, false},                               // large in inches, too few pixels
        {{480, 799, 40}, false},    {{800, 1280, 200}, true},  // 7.5 in
        {{800, 1280, 0}, false},                               // density unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTablet(c.screen), c.tablet)
            << c.screen.width << "x" << c.screen.height << " at " << c.screen.dpi;
}

TEST(HeaderBidding, PhoneBannersAreStandardAtTheBottomWhateverThePosition) {
    for (bool tablet : {false, true}) {
        AdsWorld w(sureSettings(), false);
        RemoteConfigManager::instance().useHeaderBidding = true;
        w.adapter().screen =
            tablet ? ScreenMetrics{1600, 2560, 320} : ScreenMetrics{1080, 2340, 420};
        w.adapter().ResetBannerState();
        // Both devices ask for the top left, so the different edges checked below come from the
        // screen alone.
        w.ads->SetBannerPosition(BannerPosition::TopLeft);
        w.run(0.5f);  // the bid answers, then the banner is loaded with it
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        // The tablet skips bidding although the flag is on, and takes the requested edge.
        if (tablet) {
            EXPECT_EQ(w.net->lastBannerSize(), services::BannerSize::Adaptive);
            EXPECT_EQ(w.net->lastBannerEdge(), services::BannerEdge::Top);
            EXPECT_EQ(w.bidder->requests(), 0);
        } else {
            EXPECT_EQ(w.net->lastBannerSize(), services::BannerSize::Standard);
            EXPECT_EQ(w.net->lastBannerEdge(), services::BannerEdge::Bottom);
            EXPECT_EQ(w.bidder->requests(), 1);
            EXPECT_EQ(w.net->networkDataCount(), 1);
        }
    }
}

TEST(HeaderBidding, AFailedBidStillLoadsTheInterstitial) {
    // The video flag only selects the kind of bid; the fallback to a plain load has to work for
    // both.
    for (bool video : {false, true}) {
        auto s = sureSettings();
        s.bidFail = true;
        AdsWorld w(s, false);
        auto& rc = RemoteConfigManager::instance();
        rc.useHeaderBidding = true;
        rc.useHeaderBiddingVideo = video;
        w.adapter().RequestInterstitialAds();
        EXPECT_EQ(w.net->interstitialLoads(), 0);  // waits for the bid
        EXPECT_EQ(w.bidder->lastRequest()->kind,
                  video ? services::BidRequest::Kind::VideoInterstitial
                        : services::BidRequest::Kind::StaticInterstitial);
        // The first second delivers the failed bid, which must release exactly one load; the next
        // one lets that load finish.
        w.run(1);
        EXPECT_EQ(w.net->interstitialLoads(), 1);
        w.run(1);
        EXPECT_TRUE(w.ads->IsInterstitialAvailabie());
    }
}

TEST(Revenue, EveryImpressionIsReportedWithItsPlacementForFullScreenAdsOnly) {
    AdsWorld w;
    w.loadFullScreen();
    TrackingManager::TakeEvents();
    w.ads->ShowInterstitial(w.record(), "compliment");
    w.frames(3);
    w.net->Watch();
    w.frames(3);
    w.ads->HideBanner();
    w.ads->ShowBanner();  // on screen again: a new banner impression
    w.frames(3);
    std::vector<nlohmann::json> reports;
    for (auto& e : TrackingManager::TakeEvents())
        if (e.name == "ad_revenue_sdk") reports.push_back(e.params);
    // An assertion, because the lines below index both reports.
    ASSERT_EQ(reports.size(), 2u);
    const auto& inter = reports[0];
    EXPECT_EQ(inter["ad_unit"], "interstitial");
    EXPECT_EQ(inter["param_placement"], "compliment");
    EXPECT_EQ(inter["currency"], "USD");
    // The same amount in millionths: a value of 1.25 would be reported as 1250000.
    EXPECT_DOUBLE_EQ(inter["valuemicros"].get<double>(), inter["value"].get<double>() * 1e6);
    const auto& banner = reports[1];
    EXPECT_EQ(banner["ad_unit"], "banner");
    EXPECT_FALSE(banner.contains("param_placement"));
    // Only the presence of these keys is checked, and a missing one is named in the failure. The
    // key "placement" is separate from "param_placement", which a banner must not have.
    for (const char* key :
         {"mediation_type", "ad_network", "country", "instance_name", "instance_id", "placement",
          "ab", "lifetime_revenue", "conversion_value"})
        EXPECT_TRUE(banner.contains(key)) << key;
}

TEST(Revenue, AWinningBidSetsThePriceOfTheNextImpression) {
    auto s = sureSettings();
    s.bidPrice = 1.25;
    AdsWorld w(s, false);
    RemoteConfigManager::instance().useHeaderBidding = true;
    w.adapter().RequestInterstitialAds();
    w.run(1);
    ASSERT_TRUE(w.ads->IsInterstitialAvailabie());
    TrackingManager::TakeEvents();
    w.ads->ShowInterstitial(w.record(), "gameOver");
    w.frames(3);
    // Counted because the loop alone would also pass if no revenue event had been sent.
    int reports = 0;
    for (auto& e : TrackingManager::TakeEvents()) {
        if (e.name != "ad_revenue_sdk") continue;
        ++reports;
        EXPECT_DOUBLE_EQ(e.params["value"].get<double>(), 1.25);
    }
    EXPECT_EQ(reports, 1);
}
