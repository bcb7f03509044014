// The ad-quality monitor at launch: started with the mediation app key, told the analytics
// platform's app-instance id only once that platform is up, and quiet about the key.
#include <gtest/gtest.h>

#include <fstream>

#include "ads/AdQualityManager.h"
#include "analytics/ServicesInstance.h"
#include "app/Game.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "framework/GameConfig.h"
#include "platform/DataFolder.h"
#include "platform/SettingsStore.h"
#include "services/AdQualitySdk.h"
#include "services/AnalyticsPlatform.h"
#include "support/TempWorld.h"

namespace {

using AFramework::Ads::AdQualityManager;
using AFramework::Analytics::ServicesInstance;

// The fixture's tests run the ad-quality manager against two scripted services that put their
// answers on the world's main queue, so a test has to step frames before it sees a result. The
// manager gets the configured key to the monitor as it is added to the persistent root, and it
// asks the platform for an id only after the monitor has started and the platform is up. The fakes
// record what they were called with, and the tests compare those records and the captured log. The
// launch test runs a whole headless game with its local monitor instead.
constexpr const char* kKey = "quality-test-key-7f3a";

/// A monitor that answers its start as told, on the next frame.
struct FakeMonitor : services::IAdQualitySdk {
    bool startOk = true;
    std::string reason;
    std::vector<std::string> keys, userIds;
    services::AdQualityOptions options;
    // The call is recorded at once, but `startOk` and `reason` are read when the queue runs, so a
    // test may still change them in between. The posted task holds a plain `this`, so the fake has
    // to outlive it.
    void Initialize(const std::string& appKey, const services::AdQualityOptions& o,
                    Done done) override {
        keys.push_back(appKey);
        options = o;
        engine::World::require().mainQueue->post(
            [this, done] { done(startOk, startOk ? "" : reason); });
    }
    void SetUserId(const std::string& id) override { userIds.push_back(id); }
};

/// A platform that starts when told and answers its app-instance id as told.
struct FakePlatform : services::IAnalyticsPlatform {
    bool available = false, idOk = true;
    std::string id = "instance-42";
    int idAsks = 0;
    void CheckAndFixDependenciesAsync(std::function<void(bool, std::string)> done) override {
        engine::World::require().mainQueue->post([this, done] { done(available, "Available"); });
    }
    void SetUserId(const std::string&) override {}
    void SetAnalyticsCollectionEnabled(bool) override {}
    void LogEvent(const std::string&, services::EventParams) override {}
    void SignInAnonymouslyAsync(std::function<void(bool, std::string)>) override {}
    // The question is counted before the answer is posted, which lets a test tell "never asked"
    // from "asked and refused".
    void GetAppInstanceIdAsync(std::function<void(bool, std::string)> done) override {
        ++idAsks;
        engine::World::require().mainQueue->post([this, done] { done(idOk, id); });
    }
};

class AdQuality : public ::testing::Test {
  protected:
    // The members below are built before this body runs, so the world scope and the platform
    // already exist. Both the config and the platform must be in place before `start()` adds the
    // manager.
    AdQuality() {
        GameConfig::use(
            GameConfig::fromText(std::string(R"({"ads": {"appKey": ")") + kKey + R"("}})", "test"));
        ServicesInstance::UsePlatform(platform);
    }
    void start() { world.persistentRoot().add<AdQualityManager>(monitor); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.f / 60);
    }
    /// The platform comes up now.
    void platformUp() {
        // `available` has to be set first, because the dependency check answers with its value.
        // The three frames let that answer come back through the queue. A failed assertion here
        // ends only this helper, not the calling test.
        platform->available = true;
        ServicesInstance::ChecAndTryInit([] {});
        frames(3);
        ASSERT_TRUE(ServicesInstance::HasInstance());
    }
    bool keyLogged() const {
        for (const auto& l : log.lines())
            if (l.find(kKey) != std::string::npos) return true;
        return false;
    }

    // Declared first so that it captures from before the world is built until after it is
    // destroyed.
    engine::LogCapture log;
    engine::World world;
    engine::World::Scope scope{world};
    std::shared_ptr<FakeMonitor> monitor = std::make_shared<FakeMonitor>();
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
};

TEST_F(AdQuality, TheInstanceIdIsHandedOverOnceThePlatformIsUp) {
    start();
    // No frame has been stepped yet, so the key goes out within `start()` itself. Comparing the
    // whole list also shows that there was a single start.
    EXPECT_EQ(monitor->keys, std::vector<std::string>{kKey});
    EXPECT_EQ(monitor->options.userId, "");
    EXPECT_FALSE(monitor->options.testMode);
    EXPECT_FALSE(monitor->options.childDirected);
    EXPECT_EQ(monitor->options.deviceId, "");
    EXPECT_EQ(monitor->options.logLevel, services::AdQualityLogLevel::Info);
    // The monitor's own good answer arrives early in these 30 frames, which leaves the missing
    // platform as the one thing holding the id back.
    frames(30);
    EXPECT_EQ(platform->idAsks, 0) << "not before the platform is up";
    EXPECT_TRUE(monitor->userIds.empty());

    platformUp();
    frames(30);
    // Still one question after 30 more frames, so the id is not polled for.
    EXPECT_EQ(platform->idAsks, 1);
    EXPECT_EQ(monitor->userIds, std::vector<std::string>{"instance-42"});
    EXPECT_FALSE(keyLogged());
}

// An id the platform cannot give, or gives empty, names nobody.
TEST(AdQualityIds, NoIdNoUser) {
    // The first case pairs a refusal with a usable id, so the flag has to win over the text. The
    // second succeeds with an empty id.
    struct Case {
        bool ok;
        const char* id;
    } const cases[] = {{false, "instance-42"}, {true, ""}};
    for (const Case& c : cases) {
        engine::World w;
        engine::World::Scope s(w);
        GameConfig::use(GameConfig::fromText(R"({"ads": {"appKey": "k"}})", "test"));
        auto m = std::make_shared<FakeMonitor>();
        auto p = std::make_shared<FakePlatform>();
        // Here the platform starts up before the manager is added, the reverse of the fixture's
        // order.
        p->available = true;
        p->idOk = c.ok;
        p->id = c.id;
        ServicesInstance::UsePlatform(p);
        ServicesInstance::ChecAndTryInit([] {});
        w.persistentRoot().add<AdQualityManager>(m);
        for (int i = 0; i < 10; ++i) w.step(1.f / 60);
        // One question proves that the answer was turned down; without this check, an id that was
        // never requested would pass too.
        EXPECT_EQ(p->idAsks, 1) << c.ok << c.id;
        EXPECT_TRUE(m->userIds.empty()) << c.ok << c.id;
    }
}

TEST_F(AdQuality, AFailedStartIsOnlyLogged) {
    monitor->startOk = false;
    // The refusal quotes the key, so logging the reason unchanged would leak it into the log.
    monitor->reason = std::string("app key ") + kKey + " is not registered";
    start();
    frames(5);
    // The platform does come up, so the failed start alone explains why no id is asked for.
    platformUp();
    frames(30);
    EXPECT_EQ(platform->idAsks, 0);
    EXPECT_TRUE(monitor->userIds.empty());
    std::vector<std::string> about;
    // `rfind` with position 0 matches only at the start of the line, so a line that mentions the
    // prefix further in is not collected.
    for (const auto& l : log.lines())
        if (l.rfind("AdQuality:", 0) == 0) about.push_back(l);
    EXPECT_EQ(about, std::vector<std::string>{
                         "AdQuality: the monitor did not start: app key *** is not registered"});
    EXPECT_FALSE(keyLogged()) << "not even where the SDK quotes it";
}

// The game starts the local monitor at launch and it learns the platform's stored id.
TEST(AdQualityAtLaunch, TheLocalMonitorLearnsTheInstanceId) {
    struct Case {
        bool refuse;
        bool told;
    } const cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        const auto folder = testing_support::makeTempFolder();
        const auto config = folder / "config.json";
        std::ofstream(config) << R"({"ads": {"appKey": "launch-key", "quality": {"refuseStart": )"
                              << (c.refuse ? "true" : "false") << "}}}";
        app::GameOptions go;
        go.clock = 1798106400;  // 2026-12-24T10:00:00Z: never the real date
        go.dataDir = (folder / "data").string();
        go.configFile = config.string();
        go.tutorialDone = true;
        auto game = app::makeHeadlessGame(go, 7);
        for (int i = 0; i < 30; ++i) game->step(1.f / 60);
        engine::World::Scope s(game->world());
        // The cast gives null for any other kind of monitor, and the assertion stops the test
        // before it is used.
        auto* local = dynamic_cast<services::LocalAdQuality*>(AdQualityManager::instance().sdk());
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(local->started(), !c.refuse);
        const std::string stored = platform::settings().getText("AppInstanceId", "");
        // A refused start must leave the monitor without an id whatever the settings hold, so the
        // stored value is compared only in the accepted case.
        EXPECT_EQ(local->userId(), c.told ? stored : "") << c.refuse;
        if (c.told) {
            EXPECT_NE(stored, "");
        }
        game.reset();
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
