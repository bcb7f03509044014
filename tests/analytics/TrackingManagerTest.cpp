// The tracking hub's fan-out, its ad milestones and the game's milestone events, seen by
// recording backends in place of the outside services.
#include <gtest/gtest.h>

#include "analytics/Backends.h"
#include "analytics/GameEventLog.h"
#include "analytics/ServicesInstance.h"
#include "analytics/TrackingManager.h"
#include "engine/World.h"
#include "platform/DataFolder.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"
#include "services/AnalyticsPlatform.h"
#include "support/TempWorld.h"

namespace {

using AFramework::Analytics::IAnalytic;
using AFramework::Analytics::Parameters;

// Checks what reaches two lists of analytics backends when the game reports ads, events and
// milestones. A fixture puts a TrackingManager in a fresh world and replaces its general and
// limited lists with one recorder each, so a test acts through the static calls and then compares
// names, parameters and order. Ad counters live in an in-memory settings store, which the ad test
// fills before each action. Two further tests work without the recorders: one converts parameters
// directly, the other drives a service start that fails once and then succeeds as the world is
// stepped.
struct Sent {
    std::string name;
    Parameters params;
    // Member-wise equality lets whole vectors of Sent be compared, so a missing, extra or
    // reordered event fails the test just as a wrong parameter does.
    bool operator==(const Sent&) const = default;
};

// Keeps events in arrival order and sends nothing on. Both TrackEvent overloads write to the same
// list; the one without parameters stores an empty set, so such an event equals {"plain", {}}.
class Recorder : public IAnalytic {
  public:
    std::vector<Sent> sent;
    void Init(const std::vector<std::string>&) override {}
    void TrackEvent(const std::string& n) override { sent.push_back({n, {}}); }
    void TrackEvent(const std::string& n, const Parameters& p) override { sent.push_back({n, p}); }
    void ApplicationOnPause(bool) override {}
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& s : sent) out.push_back(s.name);
        return out;
    }
};

class Tracking : public ::testing::Test {
  protected:
    // The data folder and the settings store are in place before the manager is added. Its backend
    // lists are then overwritten, so the static calls made by the tests end in the two recorders.
    void SetUp() override {
        platform::DataFolder::set(folder);
        platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
        tm = world.persistentRoot().add<TrackingManager>();
        tm->Analytics = {all};
        tm->LimitedAnalytics = {limited};
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    const std::filesystem::path folder = testing_support::makeTempFolder();
    engine::World world;
    // Declared after the world so that it is destroyed first; the world must outlive the scope
    // that makes it current.
    engine::World::Scope scope{world};
    TrackingManager* tm = nullptr;
    std::shared_ptr<Recorder> all = std::make_shared<Recorder>();
    std::shared_ptr<Recorder> limited = std::make_shared<Recorder>();
};

TEST_F(Tracking, AdMilestones) {
    enum Action { ShowInter, ShowReward, ShowBanner, ClickInter, ClickReward };
    // The three counts are what is stored before the action, so the ad under test is one higher:
    // inters 4 and rewards 1 with ShowInter make the 5th interstitial and 6 views in all. The two
    // lists give the expected names in sending order.
    struct Case {
        const char* name;
        int inters, rewards, clicks;
        Action action;
        std::vector<std::string> toAll, toLimited;
    };
    // Milestones per kind and for the total are judged apart. With 2 and 2 stored, one more
    // interstitial makes 5 in all, so the total fires, as ad_view_5 on the general list but
    // ad_views_5 on the limited one, and the 3rd interstitial adds nothing. With 4 and 1 it is the
    // reverse: ad_views_inters_5 goes out and a total of 6 is silent. A click milestone comes
    // before the plain click event, a view milestone after the plain view event.
    const Case cases[] = {
        {"5th interstitial, 6 in all",
         4,
         1,
         0,
         ShowInter,
         {"ADS_INTERSTITIAL_SHOW", "ad_views_inters_5"},
         {"attribution_ad_view", "ad_views_inters_5"}},
        {"5 ads in all",
         2,
         2,
         0,
         ShowInter,
         {"ADS_INTERSTITIAL_SHOW", "ad_view_5"},
         {"attribution_ad_view", "ad_views_5"}},
        {"5th video, 5 in all",
         0,
         4,
         0,
         ShowReward,
         {"ADS_REWARD_SHOW", "ad_view_5", "ad_views_reward_5"},
         {"attribution_ad_view", "ad_views_5", "ad_views_reward_5"}},
        {"40th video, 40 in all is no view milestone",
         0,
         39,
         0,
         ShowReward,
         {"ADS_REWARD_SHOW", "ad_views_reward_40"},
         {"attribution_ad_view", "ad_views_reward_40"}},
        {"36th interstitial",
         35,
         0,
         0,
         ShowInter,
         {"ADS_INTERSTITIAL_SHOW"},
         {"attribution_ad_view"}},
        {"banners count nothing",
         4,
         0,
         0,
         ShowBanner,
         {"ADS_BANNER_SHOW"},
         {"attribution_ad_view"}},
        {"first click",
         0,
         0,
         0,
         ClickInter,
         {"ad_clicks_1", "ADS_INTERSTITIAL_CLICK"},
         {"ad_clicks_1", "attribution_ad_click"}},
        {"second click", 0, 0, 1, ClickReward, {"ADS_REWARD_CLICK"}, {"attribution_ad_click"}},
        {"8th click",
         0,
         0,
         7,
         ClickReward,
         {"ad_clicks_8", "ADS_REWARD_CLICK"},
         {"ad_clicks_8", "attribution_ad_click"}},
    };
    auto& store = platform::settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three counters are written for each case, so no case depends on the counts that the
        // one before it left behind.
        store.setInt("InterAdView", c.inters);
        store.setInt("RewardAdView", c.rewards);
        store.setInt("AdClicks", c.clicks);
        all->sent.clear();
        limited->sent.clear();
        switch (c.action) {
            case ShowInter:
                TrackingManager::TrackAdsShow(AdsType::Interstitial);
                break;
            case ShowReward:
                TrackingManager::TrackAdsShow(AdsType::RewardedVideo);
                break;
            case ShowBanner:
                TrackingManager::TrackAdsShow(AdsType::Banner);
                break;
            case ClickInter:
                TrackingManager::TrackAdsClick(AdsType::Interstitial);
                break;
            case ClickReward:
                TrackingManager::TrackAdsClick(AdsType::RewardedVideo);
                break;
        }
        EXPECT_EQ(all->names(), c.toAll);
        EXPECT_EQ(limited->names(), c.toLimited);
        // The comparison adds 1 or 0, so this also proves that the other counters stay put. A
        // fallback of -1 cannot be mistaken for a stored count.
        EXPECT_EQ(store.getInt("InterAdView", -1), c.inters + (c.action == ShowInter));
        EXPECT_EQ(store.getInt("RewardAdView", -1), c.rewards + (c.action == ShowReward));
        // Interstitial and video clicks share one counter.
        EXPECT_EQ(store.getInt("AdClicks", -1),
                  c.clicks + (c.action == ClickInter || c.action == ClickReward));
    }
    // The attribution events name the kind of ad.
    limited->sent.clear();
    TrackingManager::TrackAdsShow(AdsType::RewardedVideo);
    ASSERT_FALSE(limited->sent.empty());
    // Only the first entry is compared, which pins the attribution event ahead of whatever
    // milestone might follow it.
    EXPECT_EQ(limited->sent[0],
              (Sent{"attribution_ad_view", {{"ad_type", std::string("RewardedVideo")}}}));
    // The show call above also reached the general recorder, and the next comparison covers its
    // whole list.
    all->sent.clear();
    TrackingManager::TrackAdsComplete(AdsType::Interstitial, "EndGame");
    EXPECT_EQ(
        all->sent,
        (std::vector<Sent>{{"ADS_INTERSTITIAL_COMPLETE", {{"location", std::string("EndGame")}}}}));
}

TEST_F(Tracking, AttributionIdAndLimitedEvents) {
    TrackingManager::TrackEvent("plain");
    EXPECT_EQ(all->sent, (std::vector<Sent>{{"plain", {}}})) << "no id while attribution is off";
    all->sent.clear();

    // From here on the general list gets attribution_id added to its parameters. The limited copy
    // of the same event must stay without it.
    tm->AttributionID = "install-7";
    // Events named here also go to the limited list; "other" is absent from it, so below it
    // reaches the general list alone.
    TrackingManager::SetLimitedEventList({{"UseSpinWheel", true}});
    TrackingManager::TrackEvent("UseSpinWheel", Parameters{{"n", int32_t(2)}});
    EXPECT_EQ(limited->sent, (std::vector<Sent>{{"UseSpinWheel", {{"n", int32_t(2)}}}}));
    EXPECT_EQ(
        all->sent,
        (std::vector<Sent>{
            {"UseSpinWheel", {{"n", int32_t(2)}, {"attribution_id", std::string("install-7")}}}}));
    limited->sent.clear();
    TrackingManager::TrackEvent("other");
    EXPECT_TRUE(limited->sent.empty());

    // The driver's list holds what went to all backends, as JSON.
    auto listed = TrackingManager::TakeEvents();
    // The three are plain, UseSpinWheel and other. An assertion is used because the next lines
    // index into the list.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].name, "UseSpinWheel");
    // The recorded parameters are those the caller passed: n is there, the added attribution_id is
    // not.
    EXPECT_EQ(listed[1].params, nlohmann::json({{"n", 2}}));
}

TEST(AnalyticsBackend, ParametersKeepTheirKind) {
    Parameters in = {{"i", int32_t(3)}, {"l", int64_t(1) << 40}, {"f", 1.5f},
                     {"d", 2.25},       {"t", std::string("x")}, {"b", true}};
    services::EventParams out = AFramework::Analytics::AnalyticsBackend::Convert(in);
    // Integers widen to 64 bits and the float to a double, while a bool becomes the text "true".
    // The value 1 << 40 does not fit in 32 bits, so narrowing would show, and 1.5 is exact in both
    // floating types, so plain equality works.
    services::EventParams want = {
        {"i", int64_t(3)}, {"l", int64_t(1) << 40}, {"f", 1.5},
        {"d", 2.25},       {"t", std::string("x")}, {"b", std::string("true")}};
    EXPECT_EQ(out, want);
}

TEST_F(Tracking, GameMilestones) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> toAll, toLimited;
    };
    // Minutes go to the nearest step: 6.9 is 0.9 from 6 and 1.1 from 8, so it gives 6, while 7 is
    // equally far from both and takes 8. At 59.9 the step is 60, yet a full 3600 s reports
    // nothing. The limited list hears of fewer steps: 40 minutes arrives there as Duration_40, 60
    // does not.
    const Case cases[] = {
        {"half a minute", [] { GameEventLog::LogGameDuration(30); }, {"game_play_duration_1"}, {}},
        {"under 90 s", [] { GameEventLog::LogGameDuration(89); }, {"game_play_duration_1"}, {}},
        {"6.9 minutes",
         [] { GameEventLog::LogGameDuration(6.9f * 60); },
         {"game_play_duration_6"},
         {}},
        {"7 minutes ties to the larger",
         [] { GameEventLog::LogGameDuration(7 * 60); },
         {"game_play_duration_8"},
         {}},
        {"7.5 minutes",
         [] { GameEventLog::LogGameDuration(7.5f * 60); },
         {"game_play_duration_8"},
         {}},
        {"40 minutes",
         [] { GameEventLog::LogGameDuration(40 * 60); },
         {"game_play_duration_40"},
         {"Duration_40"}},
        {"59.9 minutes",
         [] { GameEventLog::LogGameDuration(59.9f * 60); },
         {"game_play_duration_60"},
         {}},
        {"an hour", [] { GameEventLog::LogGameDuration(3600); }, {}, {}},
        {"15th session", [] { GameEventLog::LogSession(15); }, {}, {}},
        {"20th session", [] { GameEventLog::LogSession(20); }, {"user_play_SS20"}, {"SS_20"}},
        {"2nd video spin",
         [] { GameEventLog::LogCompletedSpinWithVideo(2); },
         {"ua_rv_completed_spin_2"},
         {"Spin_2"}},
        {"3rd video spin", [] { GameEventLog::LogCompletedSpinWithVideo(3); }, {}, {}},
        {"skins", [] { GameEventLog::LogUnlockSkin(4); }, {"user_unlock_4_skins"}, {}},
        {"a classic game", [] { GameEventLog::LogNewGame("Default", false); }, {}, {}},
        {"a timed game",
         [] { GameEventLog::LogNewGame("Default", true); },
         {"ua_play_challenge"},
         {}},
        {"taps and drags once per run",
         [] {
             // Three rounds must still yield a single user_tap and a single user_drag.
             for (int i = 0; i < 3; ++i) {
                 GameEventLog::LogUseTap();
                 GameEventLog::LogUseDrag();
             }
         },
         {"user_tap", "user_drag"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        all->sent.clear();
        limited->sent.clear();
        c.call();
        EXPECT_EQ(all->names(), c.toAll);
        EXPECT_EQ(limited->names(), c.toLimited);
    }
}

/// A platform whose dependency check fails until told otherwise.
class FlakyPlatform : public services::IAnalyticsPlatform {
  public:
    bool available = false;
    int checks = 0;
    std::vector<std::string> logged;
    // The answer is posted to the main queue, so it arrives when the world is stepped and not
    // inside the call. The value of available is read at that moment, and a world must be current
    // when the check is requested.
    void CheckAndFixDependenciesAsync(std::function<void(bool, std::string)> done) override {
        ++checks;
        engine::World::require().mainQueue->post(
            [this, done] { done(available, available ? "Available" : "UnavailableMissing"); });
    }
    void SetUserId(const std::string&) override {}
    void SetAnalyticsCollectionEnabled(bool) override {}
    void LogEvent(const std::string& name, services::EventParams) override {
        logged.push_back(name);
    }
    // This callback and the next are dropped without an answer, so a start that waited for either
    // would not finish in the test below.
    void SignInAnonymouslyAsync(std::function<void(bool, std::string)>) override {}
    void GetAppInstanceIdAsync(std::function<void(bool, std::string)>) override {}
};

TEST(ServicesInstance, AFailedStartKeepsItsCallbacksForTheNext) {
    const auto folder = testing_support::makeTempFolder();
    engine::World world;
    engine::World::Scope scope(world);
    platform::DataFolder::set(folder);  // the backend reads the device id from there
    using AFramework::Analytics::ServicesInstance;
    auto platform = std::make_shared<FlakyPlatform>();
    ServicesInstance::UsePlatform(platform);
    // The callbacks hold this by reference and outlive the calls that pass them, so it has to stay
    // alive until they have run.
    int ran = 0;
    ServicesInstance::ChecAndTryInit([&ran] { ++ran; });
    ServicesInstance::ChecAndTryInit([&ran] { ++ran; });  // joins the start under way
    EXPECT_EQ(platform->checks, 1);
    // Delivers the failed answer. Both callbacks stay queued, hence ran is still 0.
    world.step(1.f / 60);
    EXPECT_FALSE(ServicesInstance::HasInstance());
    EXPECT_EQ(ran, 0);

    // Events before the start wait for it in the general backend.
    AFramework::Analytics::AnalyticsBackend backend;
    backend.Init({});
    backend.TrackEvent("early");
    platform->available = true;
    ServicesInstance::ChecAndTryInit([&ran] { ++ran; });
    world.step(1.f / 60);
    EXPECT_TRUE(ServicesInstance::HasInstance());
    // The two callbacks kept from the failed start run together with the new one: 2 + 1 = 3.
    EXPECT_EQ(ran, 3);
    ServicesInstance::ChecAndTryInit([&ran] { ++ran; });
    EXPECT_EQ(ran, 4) << "at once once started";
    backend.TrackEvent("late");
    // The early event is held and delivered once the start succeeds, ahead of the late one. The
    // test does not track login itself, yet it must come first.
    EXPECT_EQ(platform->logged, (std::vector<std::string>{"login", "early", "late"}));
    std::filesystem::remove_all(folder);
}

}  // namespace
