// The remote values of a run, fetched from a loopback server: a good answer, a slow one,
// garbage, values of the wrong kind, and a start without a network after a good run.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "analytics/RemoteConfigManager.h"
#include "analytics/ServicesInstance.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "platform/DataFolder.h"
#include "services/AnalyticsPlatform.h"
#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

namespace {

using AFramework::Analytics::ServicesInstance;
namespace fs = std::filesystem;

// Runs the loader with a real HTTP client against a local server and checks which values reach
// RemoteConfigManager. A test sets the answer, calls run and inspects the copy it returns, which
// stays valid after that run's world is gone. Runs within one test share a temporary folder, so
// the values kept in the active file pass from one run to the next as they would between launches.
// The order of runs therefore matters, and a test that needs a fresh start has to remove that
// file.
class RemoteConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = testing_support::makeTempFolder();
        auto& s = server.server();
        s.Get("/values", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(answerMutex);
            res.set_content(answer, "application/json");
        });
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Well past the 200 ms time-out of the case that uses this path. The body is valid and
            // says 45, so a client that waited for it would be caught by the check for the default
            // of 30.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            res.set_content("{\"InterCooldownTime\":45}", "application/json");
        });
        // Redirects to itself without end, so the client has to give up on its own for the run to
        // finish.
        s.Get("/loop",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server.start();
    }
    void TearDown() override {
        server.stop();  // no handler may outlive the answer it reads
        fs::remove_all(folder);
    }

    /// One run of the game's start: a fresh world over the same data folder, the platform
    /// started, the loader placed, frames until the fetch sequence ends (or 10 s pass).
    RemoteConfigManager run(const std::string& address, int timeoutMillis = 8000) {
        engine::World world;
        engine::World::Scope scope(world);
        platform::DataFolder::set(folder);
        ServicesInstance::UsePlatform(std::make_shared<services::LocalAnalyticsPlatform>(
            std::make_unique<services::EventSink>(services::EventSinkOptions{},
                                                  services::EventContext{}, nullptr),
            world.mainQueue));
        // Must come before the loader is useful: NoFetchBeforeThePlatformStarts leaves this step
        // out and the fetch sequence never finishes.
        ServicesInstance::ChecAndTryInit([] {});
        services::RemoteConfigOptions o;
        o.address = address;
        o.timeoutMillis = timeoutMillis;
        // This file lies in the shared folder and is what links one run to the next.
        o.activeFile = folder / services::LocalRemoteConfigService::kActiveFileName;
        world.persistentRoot().add<RemoteConfigLoader>(
            std::make_shared<services::LocalRemoteConfigService>(
                o, std::make_shared<platform::CurlHttpClient>(), world.mainQueue));
        auto& rc = RemoteConfigManager::instance();
        // Checked before the first step, so the loader has been placed but has not had a frame in
        // which to fetch.
        EXPECT_EQ(rc.adBreakCooldownTime, 300) << "a reader before the fetch sees the default";
        // Wall time bounds the loop, so a fetch that never ends shows up as isFinish being false
        // instead of hanging the test.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!rc.isFinish && std::chrono::steady_clock::now() < until) {
            // The answer travels over a real socket while the game clock is simulated. A pass
            // advances the game by about 16.7 ms, and the short sleep gives the transfer real time
            // to progress.
            world.step(1.f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The return type is a value, so the singleton is copied before the scope and the world
        // are destroyed. Returning a reference would tie the callers to a world that has ended.
        return rc;
    }

    fs::path folder;
    testing_support::LoopbackServer server;
    /// What /values answers from now on (an earlier request may still be served).
    void setAnswer(std::string text) {
        std::lock_guard lock(answerMutex);
        answer = std::move(text);
    }
    // Guards the answer, which the test's thread writes while a server thread may be reading it.
    std::mutex answerMutex;
    std::string answer;
};

TEST_F(RemoteConfig, AGoodAnswerSetsTheFields) {
    setAnswer(R"({"InterCooldownTime":45,"BoosterDiscountPercent":12.5,"CanShowSplashAd":false,)"
              R"("SkinPrice":{"Default":-1,"Dark":100},"CustomData":"abc 3 100","DefaultMode":1})");
    engine::LogCapture log;
    RemoteConfigManager rc = run(server.url("/values"));
    EXPECT_TRUE(rc.isFinish);
    EXPECT_TRUE(log.contains("Load Config Completed."));
    EXPECT_FLOAT_EQ(rc.interCooldownTime, 45.f);
    EXPECT_FLOAT_EQ(rc.boosterDiscountPercent, 12.5f);
    EXPECT_FALSE(rc.canShowSplashAd);
    // The answer holds SkinPrice as an object but the field holds text. Parsing both sides keeps
    // spacing and key order out of the comparison.
    EXPECT_EQ(nlohmann::json::parse(rc.skinPrice),
              nlohmann::json::parse(R"({"Default":-1,"Dark":100})"));
    EXPECT_EQ(rc.customData, "abc 3 100");
    EXPECT_EQ(rc.defaultMode, 1);
    // No key of the answer sets this. The fetch sequence does so itself when it ends, after a
    // failure as well, and until then the field is 0.
    EXPECT_EQ(rc.doubleMax, std::pow(2.0, 307));
    // Keys the answer lacks keep their defaults.
    EXPECT_FLOAT_EQ(rc.ratingCooldownTime, 1200.f);
    EXPECT_EQ(rc.optionContinue, RemoteConfigManager::DefaultOptionContinue());
}

TEST_F(RemoteConfig, FailedFetchesEndWithTheDefaults) {
    struct Case {
        const char* name;
        std::string path, body;
        int timeoutMillis;
    };
    // The cases share one folder, and since none of them succeeds nothing is ever kept, so every
    // case must end with the defaults. A successful case added here would change what the later
    // ones see. The body matters only for /values, and an empty path stands for an address where
    // nobody listens.
    const Case cases[] = {
        {"slower than the time-out", "/slow", "", 200},
        {"not JSON", "/values", "<html>hello</html>", 8000},
        {"JSON but no object", "/values", "[1,2,3]", 8000},
        {"too large", "/values", "{\"NewGame\":\"" + std::string(400 * 1024, 'x') + "\"}", 8000},
        {"nested without end", "/values", std::string(100000, '['), 8000},
        {"redirect loop", "/loop", "", 8000},
        {"nothing listening", "", "", 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAnswer(c.body);
        engine::LogCapture log;
        const std::string url = c.path.empty() ? "http://127.0.0.1:1/" : server.url(c.path);
        RemoteConfigManager rc = run(url, c.timeoutMillis);
        EXPECT_TRUE(rc.isFinish);
        EXPECT_TRUE(log.contains("Load Config Failed."));
        EXPECT_FALSE(log.contains("Load Config Completed."));
        EXPECT_FLOAT_EQ(rc.interCooldownTime, 30.f);
        // The oversized document is valid JSON that sets NewGame, so an empty field shows that it
        // was refused as a whole and not applied in part.
        EXPECT_EQ(rc.newGame, "");
        EXPECT_EQ(rc.doubleMax, std::pow(2.0, 307));
    }
}

// The shipped configuration names no address: that run has nothing to fetch, which is no
// failure, and it still uses what an earlier run with an address kept.
TEST_F(RemoteConfig, NoAddressIsNoFailure) {
    setAnswer(R"({"InterCooldownTime":45})");
    run(server.url("/values"));
    engine::LogCapture log;
    RemoteConfigManager rc = run("");
    EXPECT_TRUE(rc.isFinish);
    EXPECT_FLOAT_EQ(rc.interCooldownTime, 45.f);
    EXPECT_FALSE(log.contains("Load Config Failed."));
    EXPECT_FALSE(log.contains("Load Config Completed."));
}

TEST_F(RemoteConfig, AValueOfTheWrongKindKeepsItsDefault) {
    // The keys fail in different ways: text for a number, 4.5 for a whole number, 1 for a boolean,
    // a mode of 7, a percentage of 150, text that is not JSON, a number for a JSON document and a
    // negative duration. AdBreakCooldownTime is the one usable value.
    setAnswer(R"({"InterCooldownTime":"45","NumberToShowCompliment":4.5,"CanShowSplashAd":1,)"
              R"("DefaultMode":7,"BoosterDiscountPercent":150,"SkinPrice":"not json",)"
              R"("OptionContinue":5,"AFKDuration":-3,"AdBreakCooldownTime":60.0})");
    engine::LogCapture log;
    RemoteConfigManager rc = run(server.url("/values"));
    // Bad values do not fail the fetch; they are dropped key by key.
    EXPECT_TRUE(log.contains("Load Config Completed."));
    EXPECT_FLOAT_EQ(rc.adBreakCooldownTime, 60.f) << "60.0 is a whole number";
    const RemoteConfigManager defaults;
    EXPECT_EQ(rc.interCooldownTime, defaults.interCooldownTime);
    EXPECT_EQ(rc.numberToShowCompliment, defaults.numberToShowCompliment);
    EXPECT_EQ(rc.canShowSplashAd, defaults.canShowSplashAd);
    EXPECT_EQ(rc.defaultMode, defaults.defaultMode);
    EXPECT_EQ(rc.boosterDiscountPercent, defaults.boosterDiscountPercent);
    EXPECT_EQ(rc.skinPrice, defaults.skinPrice);
    EXPECT_EQ(rc.optionContinue, defaults.optionContinue);
    EXPECT_EQ(rc.afkDuration, defaults.afkDuration);
    for (const char* key :
         {"InterCooldownTime", "NumberToShowCompliment", "CanShowSplashAd", "DefaultMode",
          "BoosterDiscountPercent", "SkinPrice", "OptionContinue", "AFKDuration"}) {
        int lines = 0;
        // A refused value must be logged once, neither silently nor repeatedly. Searching with the
        // quotes included keeps AFKDuration from matching inside ActiveFromAFKDuration.
        for (const auto& l : log.lines())
            if (l.find(std::string("\"") + key + "\"") != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1) << key;
    }
}

TEST_F(RemoteConfig, AnOfflineStartUsesTheLastGoodValues) {
    setAnswer(R"({"InterCooldownTime":45,"NewGame":"later"})");
    EXPECT_FLOAT_EQ(run(server.url("/values")).interCooldownTime, 45.f);
    // A later good fetch replaces what is kept; a failed one does not.
    setAnswer(R"({"InterCooldownTime":50})");
    EXPECT_FLOAT_EQ(run(server.url("/values")).interCooldownTime, 50.f);
    // From here on no fetch succeeds, so the 50 expected below can only come from the kept file.
    setAnswer("garbage");
    {
        engine::LogCapture log;
        RemoteConfigManager rc = run(server.url("/values"));
        EXPECT_TRUE(log.contains("Load Config Failed."));
        EXPECT_FLOAT_EQ(rc.interCooldownTime, 50.f);
        EXPECT_EQ(rc.newGame, "later") << "a key a later document lacks keeps its value";
    }
    RemoteConfigManager offline = run("http://127.0.0.1:1/");
    EXPECT_TRUE(offline.isFinish);
    EXPECT_FLOAT_EQ(offline.interCooldownTime, 50.f);

    // A damaged kept document is set aside for the defaults.
    std::ofstream(folder / services::LocalRemoteConfigService::kActiveFileName) << "{\"Inter";
    // Started after the earlier runs, so the message looked for below belongs to the damaged file.
    engine::LogCapture log;
    RemoteConfigManager damaged = run("http://127.0.0.1:1/");
    EXPECT_TRUE(damaged.isFinish);
    // Back to 30 and not 50: neither the damaged text nor the values kept before it are used.
    EXPECT_FLOAT_EQ(damaged.interCooldownTime, 30.f);
    EXPECT_TRUE(log.contains("unreadable"));
}

// One unusable value in a new document costs only that key its new value: it keeps the last
// good one, in this run, in the kept file and offline, while the document's good keys apply.
TEST_F(RemoteConfig, AnUnusableValueKeepsItsLastGoodOne) {
    setAnswer(R"({"InterCooldownTime":45,"DefaultMode":1,"SkinPrice":{"Dark":7}})");
    // Only fills the kept file, so that the second document has earlier good values to fall back
    // on.
    run(server.url("/values"));
    setAnswer(R"({"InterCooldownTime":"soon","DefaultMode":0,"AFKDuration":70,)"
              R"("SkinPrice":"not json","NumberToShowCompliment":1})");
    // The order matters: the first pass fetches the mixed document and the second, with no server
    // to reach, shows what that fetch left in the file.
    for (const std::string& address : {server.url("/values"), std::string("http://127.0.0.1:1/")}) {
        SCOPED_TRACE(address);
        engine::LogCapture log;
        RemoteConfigManager rc = run(address);
        EXPECT_FLOAT_EQ(rc.interCooldownTime, 45.f);
        EXPECT_EQ(nlohmann::json::parse(rc.skinPrice), nlohmann::json::parse(R"({"Dark":7})"));
        // The 1 is refused, and no earlier run supplied a good value, so here the default is all
        // that remains.
        EXPECT_EQ(rc.numberToShowCompliment, RemoteConfigManager{}.numberToShowCompliment);
        // Zero is a usable value and replaces the earlier 1; it must not be taken for a missing
        // one.
        EXPECT_EQ(rc.defaultMode, 0);
        EXPECT_FLOAT_EQ(rc.afkDuration, 70.f);
        EXPECT_FALSE(log.contains("keeping the default"));
    }
    auto kept = nlohmann::json::parse(
        std::ifstream(folder / services::LocalRemoteConfigService::kActiveFileName));
    // The file holds the merged result and not the document as received: the old 45 stays in place
    // of "soon", and a key that never had a usable value is absent.
    EXPECT_EQ(kept["InterCooldownTime"], 45);
    EXPECT_FALSE(kept.contains("NumberToShowCompliment"));
}

// Each key reaches its own field and no other: a document with that key alone, at a value no
// default has, changes exactly that field.
TEST_F(RemoteConfig, EveryKeyReachesItsOwnField) {
    using F = std::function<nlohmann::json(const RemoteConfigManager&)>;
    // Each reader turns its field into JSON, so that numbers, booleans and text can be compared by
    // the same code.
    const std::vector<std::pair<std::string, F>> fields = {
        {"InterCooldownTime", [](auto& r) { return r.interCooldownTime; }},
        {"RatingCooldownTime", [](auto& r) { return r.ratingCooldownTime; }},
        {"AdBreakCooldownTime", [](auto& r) { return r.adBreakCooldownTime; }},
        {"NumberToShowCompliment", [](auto& r) { return r.numberToShowCompliment; }},
        {"CanShowSplashAd", [](auto& r) { return r.canShowSplashAd; }},
        {"BoosterDiscountPercent", [](auto& r) { return r.boosterDiscountPercent; }},
        {"DefaultMode", [](auto& r) { return r.defaultMode; }},
        {"FreeSkinShare", [](auto& r) { return r.freeSkinShare; }},
        {"AFKDuration", [](auto& r) { return r.afkDuration; }},
        {"ActiveFromAFKDuration", [](auto& r) { return r.activeFromAFKDuration; }},
        {"NewGame", [](auto& r) { return r.newGame; }},
        {"ShouldForceUpdate", [](auto& r) { return r.ShouldForceUpdate; }},
        {"SkinPrice", [](auto& r) { return r.skinPrice; }},
        {"CustomData", [](auto& r) { return r.customData; }},
        {"ProgressBarOption", [](auto& r) { return r.progressBarOption; }},
        {"PriceChallengeMode", [](auto& r) { return r.priceChallengeMode; }},
        {"OptionContinue", [](auto& r) { return r.optionContinue; }},
        {"ShowInterBeforeCompliment", [](auto& r) { return r.ShowInterBeforeCompliment; }},
        {"UseHeaderBidding", [](auto& r) { return r.useHeaderBidding; }},
        {"UseHeaderBiddingVideo", [](auto& r) { return r.useHeaderBiddingVideo; }},
    };
    // A value here must be acceptable to the loader and differ from the field's default, or the
    // test fails for that key. SkinPrice and OptionContinue are given as text holding JSON, so the
    // field can be compared with it directly.
    const std::map<std::string, nlohmann::json> values = {
        {"InterCooldownTime", 11},
        {"RatingCooldownTime", 12},
        {"AdBreakCooldownTime", 5},
        {"NumberToShowCompliment", 4096},
        {"CanShowSplashAd", false},
        {"BoosterDiscountPercent", 15.5},
        {"DefaultMode", 1},
        {"FreeSkinShare", "Coral"},
        {"AFKDuration", 17},
        {"ActiveFromAFKDuration", 18},
        {"NewGame", "a&b&c"},
        {"ShouldForceUpdate", true},
        {"SkinPrice", R"({"Dark":19})"},
        {"CustomData", "c 2 0"},
        {"ProgressBarOption", 21},
        {"PriceChallengeMode", 22},
        {"OptionContinue", R"({"data":[]})"},
        {"ShowInterBeforeCompliment", true},
        {"UseHeaderBidding", true},
        {"UseHeaderBiddingVideo", true},
    };
    // Together with values.at, which throws for an unknown key, this keeps the two tables in step:
    // a new key has to be added to both.
    ASSERT_EQ(values.size(), fields.size());
    // The baseline comes from a finished run with an empty document, so it is compared with runs
    // that went through the same sequence.
    setAnswer("{}");
    const RemoteConfigManager defaults = run(server.url("/values"));
    for (const auto& [key, field] : fields) {
        SCOPED_TRACE(key);
        // Otherwise the key of the previous pass would return from the kept file and look like a
        // field changed by this one.
        fs::remove(folder / services::LocalRemoteConfigService::kActiveFileName);
        setAnswer(nlohmann::json{{key, values.at(key)}}.dump());
        const RemoteConfigManager rc = run(server.url("/values"));
        EXPECT_NE(field(rc), field(defaults));
        // JSON numbers compare by value, so a float field of 11.0 equals the integer 11, and 15.5
        // is exact in a float.
        EXPECT_EQ(field(rc), values.at(key));
        for (const auto& [other, otherField] : fields)
            if (other != key) {
                EXPECT_EQ(otherField(rc), otherField(defaults)) << other;
            }
    }
}

// The same set-up as run, but without UsePlatform and ChecAndTryInit. The address is a working
// one, so only the missing platform start can hold the loader back.
TEST_F(RemoteConfig, NoFetchBeforeThePlatformStarts) {
    engine::World world;
    engine::World::Scope scope(world);
    platform::DataFolder::set(folder);
    services::RemoteConfigOptions o;
    o.address = server.url("/values");
    world.persistentRoot().add<RemoteConfigLoader>(
        std::make_shared<services::LocalRemoteConfigService>(
            o, std::make_shared<platform::CurlHttpClient>(), world.mainQueue));
    // Half a second of game time.
    for (int i = 0; i < 30; ++i) world.step(1.f / 60);
    const auto& rc = RemoteConfigManager::instance();
    EXPECT_FALSE(rc.isFinish);
    // Still 0, so the sequence has not ended in failure either, which would have set it.
    EXPECT_EQ(rc.doubleMax, 0);
}

}  // namespace
