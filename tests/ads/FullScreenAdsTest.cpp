// Interstitials and rewarded videos from the caller's side: the completion contract, the
// reward rules, the freeze of the game around them and the failures.
#include <gtest/gtest.h>

#include "AdsTestSupport.h"
#include "ads/MessageOverlay.h"
#include "core/Hook.h"
#include "data/GameData.h"

using namespace ads_test;

namespace {
// Shows interstitials and rewarded videos on the local network and ends each by hand with `Watch`,
// `Skip` or `FailShow`. A show freezes the game's time scale, and the end of the ad travels back
// over the network's thread, so a test steps a few frames before it expects the callback and the
// normal time scale. The recorded outcomes hold the contract: one answer per request, true only
// for an ad that ran its course. Requests that cannot be met are answered without an ad, at once
// or after the offline message.
services::LocalAdSettings order(bool rewardedFirst) {
    auto s = sureSettings();
    s.rewardedBeforeClosed = rewardedFirst;
    return s;
}
}  // namespace

class RewardOrder : public ::testing::TestWithParam<bool> {};

// Networks differ in whether "rewarded" comes before or after "closed"; a video watched to the
// end pays once either way, and one closed early pays nothing, the first video of a run and
// every later one alike.
TEST_P(RewardOrder, WatchedPaysOnceAndClosedEarlyPaysNothing) {
    // The parameter is true when the network reports the reward before the close.
    AdsWorld w(order(GetParam()));
    w.loadFullScreen();
    struct Step {
        bool watch;
        bool paid;
    } const steps[] = {{true, true}, {false, false}, {true, true}, {true, true}, {false, false}};
    // Compared with the manager's own counter after every step; the five steps give 1, 1, 2, 3, 3.
    int views = 0;
    for (const Step& step : steps) {
        // Cleared so that the count below covers this showing alone.
        w.outcomes.clear();
        while (!w.ads->IsRewardAvailable()) w.frames(1);
        w.ads->ShowRewardVideo(w.record(), "freeDiamondGame");
        ASSERT_TRUE(w.net->showing());
        w.frames(2);
        ASSERT_TRUE(step.watch ? w.net->Watch() : w.net->Skip());
        // Long enough for a late reward report, and then some.
        w.run(AFramework::Ads::MediationAdapter::REWARD_GRACE + 0.5f);
        // Exactly one answer: a callback that is lost and one that is called twice both fail here.
        ASSERT_EQ(w.outcomes.size(), 1u) << "watch " << step.watch;
        EXPECT_EQ(w.outcomes[0].result, step.paid);
        EXPECT_EQ(w.outcomes[0].thread, std::this_thread::get_id());
        if (step.paid) ++views;
        EXPECT_EQ(w.ads->GetRewardAdsViewNumber(), views);
    }
}

INSTANTIATE_TEST_SUITE_P(EventOrders, RewardOrder, ::testing::Values(true, false),
                         [](const auto& info) {
                             // Names each run after its event order, so a failure shows which
                             // order broke.
                             return info.param ? "RewardedFirst" : "ClosedFirst";
                         });

TEST(RewardedVideo, AScreenThatPaysOnSuccessPaysOnce) {
    AdsWorld w;
    w.loadFullScreen();
    // The balance is compared with its starting value, so the test does not depend on what a new
    // player owns.
    const int before = GameData::GetDiamond();
    core::hook<IAds>().ShowRewardedVideo(
        [](bool ok) {
            // Pays on every true answer, so a callback that ran twice would add 200 and fail the
            // last check.
            if (ok) GameData::IncreaseDiamond(100);
        },
        "freeDiamondGame");
    w.frames(2);
    // A network that reports twice must not pay twice.
    w.net->Emit({services::MediationEvent::Kind::Rewarded, {}, {}});
    // Ending the video brings the network's own reports on top of the two emitted by hand, so the
    // adapter hears of the reward and the close more than once.
    w.net->Watch();
    w.net->Emit({services::MediationEvent::Kind::RewardedClosed, {}, {}});
    w.run(2);
    EXPECT_EQ(GameData::GetDiamond(), before + 100);
}

TEST(RewardedVideo, TheGameFreezesUntilTheVideoCloses) {
    AdsWorld w;
    w.loadFullScreen();
    w.ads->ShowRewardVideo(w.record(), "freeSpin");
    // Checked before any frame, so the freeze happens inside the show call.
    EXPECT_EQ(w.world.time.timeScale, 0.f);
    EXPECT_TRUE(AdsManager::IsAudioPaused());
    EXPECT_EQ(AdsManager::LastLocationShowAds(), "freeSpin");
    w.frames(2);
    EXPECT_TRUE(w.ads->IsRewardShowing());
    w.run(3);
    EXPECT_EQ(w.world.time.timeScale, 0.f);  // still on screen
    w.net->Watch();
    // The close needs these frames to get from the network's thread to the main thread; right
    // after `Watch` the game would still be frozen.
    w.frames(3);
    EXPECT_EQ(w.world.time.timeScale, 1.f);
    EXPECT_FALSE(AdsManager::IsAudioPaused());
    EXPECT_FALSE(w.ads->IsRewardShowing());
}

TEST(RewardedVideo, AShowThatFailsAnswersFalseAndResumes) {
    AdsWorld w;
    w.loadFullScreen();
    w.ads->ShowRewardVideo(w.record(), "playOn");
    w.frames(2);
    w.net->FailShow();
    w.frames(3);
    ASSERT_EQ(w.outcomes.size(), 1u);
    EXPECT_FALSE(w.outcomes[0].result);
    EXPECT_EQ(w.world.time.timeScale, 1.f);
    // A video that failed to show does not count as viewed.
    EXPECT_EQ(w.ads->GetRewardAdsViewNumber(), 0);
}

TEST(RewardedVideo, UnavailableOnlineAnswersFalseAtOnceWithoutAMessage) {
    auto s = sureSettings();
    // With a fill of 0 no video ever loads, although the network is online.
    s.fillRewarded = 0;
    AdsWorld w(s);
    w.frames(2);
    // A value other than 0 shows that the ad-break clock is reset even when no ad was shown.
    w.sm.SetDurationFromAdBreak(50);
    w.ads->ShowRewardVideo(w.record(), "freeDiamond");
    // No frame has passed since the request, so the refusal came within the call.
    ASSERT_EQ(w.outcomes.size(), 1u);
    EXPECT_FALSE(w.outcomes[0].result);
    EXPECT_FALSE(w.ads->Overlay().IsShowing());
    EXPECT_EQ(w.world.time.timeScale, 1.f);
    EXPECT_EQ(w.sm.DurationFromAdBreak(), 0.f);
}

TEST(RewardedVideo, OfflineShowsNoInternetForOneAndAHalfSecondsOfRealTime) {
    AdsWorld w;
    w.net->SetNetwork(false);
    w.frames(2);
    w.ads->ShowRewardVideo(w.record(), "freeDiamond");
    EXPECT_TRUE(w.ads->Overlay().IsShowing());
    EXPECT_EQ(w.ads->Overlay().Text(), "NO INTERNET");
    EXPECT_EQ(w.world.time.timeScale, 0.f);
    // 84 frames fall short of the 90 that make one and a half seconds, and the 12 below reach 96.
    // The time scale is 0 throughout, so a wait in scaled time would never end.
    w.run(1.4f);
    EXPECT_TRUE(w.outcomes.empty());
    w.run(0.2f);
    ASSERT_EQ(w.outcomes.size(), 1u);
    EXPECT_FALSE(w.outcomes[0].result);
    EXPECT_FALSE(w.ads->Overlay().IsShowing());
    EXPECT_EQ(w.world.time.timeScale, 1.f);
}

TEST(Interstitial, ClosedNormallyAnswersTrueAndTheGameResumes) {
    AdsWorld w;
    w.loadFullScreen();
    // Drops the events tracked so far, so the completion event found below belongs to this
    // showing.
    w.eventNames();
    w.ads->ShowInterstitial(w.record(), "gameOver");
    EXPECT_EQ(w.world.time.timeScale, 0.f);
    EXPECT_TRUE(AdsManager::IsAudioPaused());
    EXPECT_EQ(w.net->showing()->placement, "gameOver");
    w.frames(2);
    EXPECT_TRUE(w.outcomes.empty());
    // Set while the ad is up, so a reading near 0 afterwards can only come from the reset on
    // close.
    w.sm.SetDurationFromAdBreak(77);
    w.net->Watch();
    w.frames(3);
    ASSERT_EQ(w.outcomes.size(), 1u);
    EXPECT_TRUE(w.outcomes[0].result);
    EXPECT_EQ(w.world.time.timeScale, 1.f);
    EXPECT_FALSE(AdsManager::IsAudioPaused());
    EXPECT_LT(w.sm.DurationFromAdBreak(), 0.1f);  // reset on close, then a frame or two
    auto names = w.eventNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "ADS_INTERSTITIAL_COMPLETE"), names.end());
}

TEST(Interstitial, AShowThatFailsAnswersFalseAndReloads) {
    AdsWorld w;
    w.loadFullScreen();
    // The loops have already loaded an interstitial, so the reload is measured against this count
    // and not against zero.
    const int loads = w.net->interstitialLoads();
    w.ads->ShowInterstitial(w.record(), "changeState");
    w.frames(2);
    w.net->FailShow();
    w.frames(3);
    ASSERT_EQ(w.outcomes.size(), 1u);
    EXPECT_FALSE(w.outcomes[0].result);
    EXPECT_EQ(w.world.time.timeScale, 1.f);
    EXPECT_EQ(w.net->interstitialLoads(), loads + 1);
    // One second is longer than the fixed half-second load time, so the reloaded ad must be ready.
    w.run(1);
    EXPECT_TRUE(w.ads->IsInterstitialAvailabie());
}

TEST(Interstitial, NotReadyAnswersFalseAtOnceAndResetsTheAdBreakClock) {
    // Without the loops nothing has been loaded, so the request finds no interstitial.
    AdsWorld w(sureSettings(), false);
    // Stopped by hand, so the refusal has to restore the time scale even though no ad froze it.
    w.world.time.timeScale = 0;
    w.sm.SetDurationFromAdBreak(42);
    w.ads->ShowInterstitial(w.record(), "compliment");
    ASSERT_EQ(w.outcomes.size(), 1u);
    EXPECT_FALSE(w.outcomes[0].result);
    EXPECT_EQ(w.sm.DurationFromAdBreak(), 0.f);
    // The base screen is the game, so the clock runs again.
    EXPECT_EQ(w.world.time.timeScale, 1.f);
}

TEST(Interstitial, DelayedShowWaitsBehindTheMessageInRealTime) {
    AdsWorld w;
    w.loadFullScreen();
    w.ads->ShowMessageOverlay("LOADING SPONSOR MESSAGE...");
    EXPECT_EQ(w.world.time.timeScale, 0.f);
    w.ads->DelayShowInters(w.record(), "splashAd");
    // 42 frames, then 6 more below: the ad must appear after 0.7 seconds and by 0.8.
    w.run(0.7f);
    EXPECT_FALSE(w.net->showing());
    EXPECT_TRUE(w.ads->Overlay().IsShowing());
    w.run(0.1f);
    ASSERT_TRUE(w.net->showing());
    EXPECT_EQ(w.net->showing()->placement, "splashAd");
    EXPECT_FALSE(w.ads->Overlay().IsShowing());
    // The freeze passes from the message to the ad. Hiding the message must not set the game
    // running beneath the ad.
    EXPECT_EQ(w.world.time.timeScale, 0.f);
}

TEST(Interstitial, WithoutAnAdManagerEveryCallbackHearsFalse) {
    engine::World world;
    engine::World::Scope scope(world);
    // A false answer adds 1 and a true one 10, so 3 means three refusals and no success. No frame
    // is stepped, so all of them came at once.
    int heard = 0;
    auto& ads = core::hook<IAds>();
    ads.ShowInterstitial([&](bool ok) { heard += ok ? 10 : 1; }, "gameOver");
    ads.DelayShowInters([&](bool ok) { heard += ok ? 10 : 1; }, "changeState");
    ads.ShowRewardedVideo([&](bool ok) { heard += ok ? 10 : 1; }, "playOn");
    EXPECT_EQ(heard, 3);
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    EXPECT_FALSE(ads.IsInterstitialAvailable());
}

TEST(AdsRecord, StartsAtZeroMarkedChangedAndReadsBack) {
    AdsWorld w(sureSettings(), false);
    // Empty text stands for a new record.
    w.ads->SetData("");
    EXPECT_EQ(w.ads->GetRewardAdsViewNumber(), 0);
    EXPECT_TRUE(w.ads->GetDataChanged());
    w.ads->SetData(R"({"RewardAdsViewed":7})");
    EXPECT_EQ(w.ads->GetRewardAdsViewNumber(), 7);
    EXPECT_EQ(w.ads->GetData().dump(), R"({"RewardAdsViewed":7})");
    // Text that cannot be parsed starts the record over at 0 and does not keep the 7 read before.
    w.ads->SetData("garbage");
    EXPECT_EQ(w.ads->GetRewardAdsViewNumber(), 0);
    w.ads->Init();  // a second call makes no second adapter
    // `AdsWorld` has already called `Init` once, so a repeat that built another adapter would make
    // this 2.
    int adapters = 0;
    for (auto& c : w.ads->children())
        if (c->name() == "AdsAdapter") ++adapters;
    EXPECT_EQ(adapters, 1);
}
