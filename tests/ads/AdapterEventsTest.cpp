// Each event of the mediation SDK, raised on the local network's thread, and what the adapter
// makes of it on the main thread.
#include <gtest/gtest.h>

#include <algorithm>

#include "AdsTestSupport.h"
#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "engine/Log.h"

using namespace ads_test;
using Kind = services::MediationEvent::Kind;
using LoadState = AFramework::Ads::BaseAdsAdapter::AdsLoadState;

namespace {

// Sends each kind of mediation event in a table through the adapter, with a new ad world for every
// row. A row may first put the adapter into some state; the event is then emitted on the local
// network, two frames carry it to the main thread, and the row's check reads what changed. Checks
// look at the adapter's flags and load states, the time scale, the ad-break clock, the recorded
// callback results and the names of the tracked events. The load loops are off, so a load or state
// change seen in a row comes from its own event.
bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// `arrange` may be null, which leaves the adapter as the world set it up. `check` is called
// without a null test, so every row must supply one.
struct Row {
    Kind kind;
    /// Set the adapter up before the event.
    std::function<void(AdsWorld&)> arrange;
    /// What must hold once the event has reached the main thread.
    std::function<void(AdsWorld&, const std::vector<std::string>& events)> check;
};

}  // namespace

TEST(AdapterEvents, EachEventIsHandledOnTheMainThread) {
    // Both values differ from what `resumed` expects, so a handler that does nothing fails the
    // check.
    auto frozen = [](AdsWorld& w) {
        w.world.time.timeScale = 0;
        w.sm.SetDurationFromAdBreak(100);
    };
    auto resumed = [](AdsWorld& w) {
        EXPECT_EQ(w.world.time.timeScale, 1.f);
        EXPECT_EQ(w.sm.DurationFromAdBreak(), 0.f);
    };
    // Both showing flags are raised although the ad is a rewarded video, because opening one sets
    // both and closing it has to clear both.
    auto withRewardChain = [](AdsWorld& w) {
        w.adapter().mVideoRewardCallback = {w.record()};
        w.adapter().mInterstitialShowing = w.adapter().mRewardedVideoShowing = true;
    };
    // Stands in for a show in progress: a waiting callback, a reason and the showing flag, without
    // a loaded ad.
    auto withInterCallback = [](AdsWorld& w) {
        w.adapter().mInterstitialEndCallback = w.record();
        w.adapter().mIntersReason = "gameOver";
        w.adapter().mInterstitialShowing = true;
    };
    // Rows that capture by reference use the helper lambdas above, so the table must not outlive
    // this function.
    const Row rows[] = {
        {Kind::RewardedOpened, nullptr,
         [](AdsWorld& w, auto& ev) {
             EXPECT_TRUE(has(ev, "ADS_REWARD_SHOW"));
             // A rewarded video raises the interstitial flag as well, so code that reads that flag
             // cannot take it to mean an interstitial alone.
             EXPECT_TRUE(w.adapter().mInterstitialShowing);
             EXPECT_TRUE(w.adapter().RewardedVideoShowing());
             EXPECT_FALSE(w.adapter().mHaveRewarded);
         }},
        {Kind::RewardedClosed,
         [&](AdsWorld& w) {
             frozen(w);
             withRewardChain(w);
         },
         [&](AdsWorld& w, auto&) {
             resumed(w);
             // The reward may be reported before or after the close, so this event by itself does
             // not settle the callback's answer and the row looks at the flags only.
             EXPECT_TRUE(w.adapter().mRvAdClosedTriggered);
             EXPECT_FALSE(w.adapter().RewardedVideoShowing());
             EXPECT_FALSE(w.adapter().mInterstitialShowing);
         }},
        {Kind::RewardedAvailable, nullptr,
         [](AdsWorld& w, auto&) { EXPECT_TRUE(w.ads->IsRewardAvailable()); }},
        {Kind::RewardedUnavailable, [](AdsWorld& w) { w.ads->isRewardedVideoAvailable = true; },
         [](AdsWorld& w, auto&) { EXPECT_FALSE(w.ads->IsRewardAvailable()); }},
        {Kind::Rewarded, nullptr,
         [](AdsWorld& w, auto&) {
             EXPECT_TRUE(w.adapter().mHaveRewarded);
             EXPECT_TRUE(w.adapter().mRvAdRewardedTriggered);
         }},
        {Kind::RewardedShowFailed,
         [&](AdsWorld& w) {
             frozen(w);
             withRewardChain(w);
         },
         [](AdsWorld& w, auto&) {
             EXPECT_EQ(w.world.time.timeScale, 1.f);
             ASSERT_EQ(w.outcomes.size(), 1u);
             EXPECT_FALSE(w.outcomes[0].result);
             // The chain is emptied once it has been answered, so a later event finds no callback
             // to answer a second time.
             EXPECT_TRUE(w.adapter().mVideoRewardCallback.empty());
             EXPECT_FALSE(w.adapter().RewardedVideoShowing());
         }},
        {Kind::RewardedClicked, nullptr,
         [](AdsWorld&, auto& ev) { EXPECT_TRUE(has(ev, "ADS_REWARD_CLICK")); }},
        {Kind::InterstitialReady, nullptr,
         [](AdsWorld& w, auto&) {
             EXPECT_EQ(w.adapter().mInterstitialLoadState, LoadState::Loaded);
         }},
        {Kind::InterstitialLoadFailed, nullptr,
         [](AdsWorld& w, auto&) {
             EXPECT_EQ(w.adapter().mInterstitialLoadState, LoadState::Error);
         }},
        {Kind::InterstitialShowSucceeded, nullptr,
         [](AdsWorld&, auto& ev) { EXPECT_TRUE(has(ev, "ADS_INTERSTITIAL_SHOW")); }},
        {Kind::InterstitialShowFailed,
         [&](AdsWorld& w) {
             frozen(w);
             withInterCallback(w);
         },
         [&](AdsWorld& w, auto&) {
             resumed(w);
             ASSERT_EQ(w.outcomes.size(), 1u);
             EXPECT_FALSE(w.outcomes[0].result);
             EXPECT_FALSE(w.adapter().mInterstitialShowing);
             // A failed show goes straight to a new load. With the loops off the count starts at
             // 0, so the single load was started by this handler.
             EXPECT_EQ(w.adapter().mInterstitialLoadState, LoadState::Downloading);
             EXPECT_EQ(w.net->interstitialLoads(), 1);  // reloaded at once
         }},
        {Kind::InterstitialClicked, nullptr,
         [](AdsWorld&, auto& ev) { EXPECT_TRUE(has(ev, "ADS_INTERSTITIAL_CLICK")); }},
        {Kind::InterstitialOpened, nullptr,
         [](AdsWorld& w, auto&) { EXPECT_TRUE(w.adapter().mInterstitialShowing); }},
        {Kind::InterstitialClosed,
         [&](AdsWorld& w) {
             frozen(w);
             withInterCallback(w);
         },
         [&](AdsWorld& w, auto& ev) {
             resumed(w);
             ASSERT_EQ(w.outcomes.size(), 1u);
             EXPECT_TRUE(w.outcomes[0].result);
             EXPECT_TRUE(has(ev, "ADS_INTERSTITIAL_COMPLETE"));
             EXPECT_FALSE(w.adapter().mInterstitialShowing);
             // A normal close leaves the state at `Idle` and starts no load itself, unlike the
             // failed show above.
             EXPECT_EQ(w.adapter().mInterstitialLoadState, LoadState::Idle);
         }},
        {Kind::BannerLoaded,
         [](AdsWorld& w) {
             // The listener writes to the same list as the ad callbacks, so the thread check at
             // the end of the loop covers it too.
             AdsManager::EventOnBannerAdsChanged().push_back([&w](bool shown) {
                 w.outcomes.push_back({shown, std::this_thread::get_id()});
             });
         },
         [](AdsWorld& w, auto& ev) {
             EXPECT_TRUE(has(ev, "ADS_BANNER_SHOW"));
             EXPECT_EQ(w.adapter().mBannerLoadState, LoadState::Loaded);
             ASSERT_EQ(w.outcomes.size(), 1u);
             EXPECT_TRUE(w.outcomes[0].result);
         }},
        {Kind::BannerLoadFailed, nullptr,
         [](AdsWorld& w, auto&) { EXPECT_EQ(w.adapter().mBannerLoadState, LoadState::Error); }},
        {Kind::BannerClicked, [](AdsWorld&) { core::hook<IGameEventLog>().sessionFlag = false; },
         [](AdsWorld&, auto& ev) {
             // The flag was cleared in `arrange`, so finding it set shows that the click did it.
             EXPECT_TRUE(core::hook<IGameEventLog>().sessionFlag);
             EXPECT_TRUE(has(ev, "ADS_BANNER_CLICK"));
         }},
        {Kind::BannerScreenPresented, nullptr,
         [](AdsWorld&, auto& ev) { EXPECT_TRUE(ev.empty()); }},
        {Kind::BannerScreenDismissed, nullptr,
         [](AdsWorld&, auto& ev) { EXPECT_TRUE(ev.empty()); }},
        {Kind::BannerLeftApplication, nullptr,
         [](AdsWorld&, auto& ev) { EXPECT_TRUE(ev.empty()); }},
        {Kind::Impression, nullptr,
         [](AdsWorld&, auto& ev) { EXPECT_TRUE(has(ev, "ad_revenue_sdk")); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(services::eventName(row.kind));
        // No loops: only the event under test reaches the adapter.
        AdsWorld w(sureSettings(), false);
        w.frames(1);
        // Taking the names empties the list, which keeps events tracked during set-up out of the
        // row's check.
        w.eventNames();
        if (row.arrange) row.arrange(w);
        services::MediationEvent event{row.kind, "test", {}};
        // An impression is the one kind here that needs data of its own; the other rows send it
        // empty.
        if (row.kind == Kind::Impression) event.impression.adUnit = "banner";
        w.net->Emit(event);
        // The network answers on its next tick and the main thread sees it the frame after;
        // nothing reaches game state before that.
        w.frames(1);
        w.frames(1);
        row.check(w, w.eventNames());
        // Rows without a callback have no outcomes and pass this loop untouched. For the others,
        // the result must have been delivered on the test's thread and not on the network's.
        for (const Outcome& o : w.outcomes) {
            EXPECT_EQ(o.thread, std::this_thread::get_id());
            EXPECT_NE(o.thread, w.net->threadId());
        }
    }
}

TEST(AdapterEvents, TheNetworkAnswersOnItsOwnThread) {
    AdsWorld w(sureSettings(), false);
    // A default thread id matches no running thread, so if the task never ran, the first
    // comparison fails instead of passing by chance.
    std::thread::id seen;
    w.net->thread().post(0, [&] { seen = std::this_thread::get_id(); });
    w.frames(1);
    EXPECT_EQ(seen, w.net->threadId());
    EXPECT_NE(seen, std::this_thread::get_id());
}

TEST(AdapterEvents, AFailedInterstitialLoadIsLogged) {
    AdsWorld w(sureSettings(), false);
    engine::LogCapture log;
    // The second field is the error text, and the log line is expected to carry it after the
    // event's name.
    w.net->Emit({Kind::InterstitialLoadFailed, "no fill", {}});
    w.frames(2);
    EXPECT_TRUE(log.contains("InterstitialAdLoadFailedEvent no fill"));
}
