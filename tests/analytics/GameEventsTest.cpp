// The game's own moments reaching the tracking hub and its files, and the remote values of
// an earlier run reaching the skins, in a whole headless game.
#include <gtest/gtest.h>

#include <fstream>

#include "analytics/AnonymousSignIn.h"
#include "analytics/RemoteConfigManager.h"
#include "gameplay/BoardFixture.h"
#include "services/RemoteConfigService.h"
#include "skins/SkinManager.h"
#include "support/TempWorld.h"

namespace {

std::vector<std::string> names(const nlohmann::json& dump) {
    std::vector<std::string> out;
    for (const auto& e : dump["events"]) out.push_back(e["name"]);
    return out;
}

TEST(GameEvents, MomentsOfPlayReachTheLogFiles) {
    const auto dir = testing_support::makeTempFolder();
    {
        Board b(7, true, dir.string());
        b.run("shoot 1\nshoot 2\nshoot 3");
        EXPECT_EQ(names(b.dump()), std::vector<std::string>{"user_tap"}) << "once per run";
        b.run("mode time\nwait 0.2");
        auto after = names(b.dump());
        EXPECT_NE(std::find(after.begin(), after.end(), "ua_play_challenge"), after.end());
    }
    std::ifstream log(dir / "events.jsonl");
    std::vector<std::string> logged;
    for (std::string l; std::getline(log, l);)
        logged.push_back(nlohmann::json::parse(l).value("name", ""));
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(logged[0], "login");
    // The daily popups that open by themselves at start log their own events in between.
    EXPECT_NE(std::find(logged.begin(), logged.end(), "user_tap"), logged.end());
    std::ifstream social(dir / "social-events.jsonl");
    std::string first;
    std::getline(social, first);
    EXPECT_EQ(nlohmann::json::parse(first).value("name", ""), "initialize");
    std::filesystem::remove_all(dir);
}

TEST(GameEvents, KeptRemotePricesReachTheSkins) {
    const auto dir = testing_support::makeTempFolder();
    std::ofstream(dir / services::LocalRemoteConfigService::kActiveFileName)
        << R"({"SkinPrice":{"Default":-1,"Dark":7},"PriceChallengeMode":99})";
    {
        Board b(7, true, dir.string());
        engine::World::Scope s(b.app().world());
        b.run("wait 0.1");
        EXPECT_TRUE(RemoteConfigManager::instance().isFinish);
        EXPECT_EQ(RemoteConfigManager::instance().priceChallengeMode, 99);
        std::map<std::string, int> prices;
        for (const auto& skin : SkinManager::instance().skinProperties)
            prices[skin.ID] = skin.dimondToUnlock;
        EXPECT_EQ(prices["Dark"], 7);
    }
    // Only once the game is gone: its event files are written until then.
    std::filesystem::remove_all(dir);
}

TEST(GameEvents, TheAnonymousAccountIsKeptPerInstallation) {
    const auto dir = testing_support::makeTempFolder();
    std::string first, second;
    {
        Board b(7, true, dir.string());
        engine::World::Scope s(b.app().world());
        first = AnonymousSignIn::userID();
    }
    {
        Board b(8, true, dir.string());
        engine::World::Scope s(b.app().world());
        second = AnonymousSignIn::userID();
    }
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first, second);
    std::filesystem::remove_all(dir);
}

}  // namespace
