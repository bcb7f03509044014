// The ad flows in a whole game: the ad break with its countdown, the splash ad on return from
// the background, and the interstitial before the continue offer; driven as the automation
// driver drives them.
#include <gtest/gtest.h>

#include "ads/AdsManager.h"
#include "ads/HouseAds.h"
#include "ads/MessageOverlay.h"
#include "ads/StateAdbreak.h"
#include "analytics/TrackingManager.h"
#include "data/GameData.h"
#include "engine/ui/Widgets.h"
#include "gameplay/BoardFixture.h"
#include "screens/StateManager.h"
#include "services/LocalAdNetwork.h"

using AFramework::Ads::AdsManager;

namespace {

// A game whose ad network always fills after half a second, with an interstitial ready.
class AdGame : public ::testing::Test {
  protected:
    AdGame() {
        board.run(
            "ads fill banner 1\nads fill interstitial 1\nads fill rewarded 1\nads latency 0.5");
        board.run("wait 13");
        EXPECT_TRUE(ready());
        board.dump();
    }
    Board board;
    engine::World& world() { return board.app().world(); }
    bool ready() {
        engine::World::Scope s(world());
        return AdsManager::instance().IsInterstitialAvailable();
    }
    StateManager& sm() { return *StateManager::instance(); }
    nlohmann::json showing() { return board.dump()["ads"]["showing"]; }
    std::vector<std::string> popups() { return board.dump()["popups"]; }
};

}  // namespace

TEST_F(AdGame, TheAdBreakCountsDownInRealTimeThenShowsAnInterstitial) {
    {
        engine::World::Scope s(world());
        sm().ShowAdBreak();
    }
    EXPECT_EQ(popups(), std::vector<std::string>{"AdBreak"});
    EXPECT_EQ(world().time.timeScale, 0.f);
    board.run("wait 0.2");
    auto* adBreak = [&] {
        engine::World::Scope s(world());
        return static_cast<AFramework::Ads::StateAdbreak*>(sm().FindPopup("AdBreak"));
    }();
    EXPECT_FALSE(adBreak->startCount);  // still in the 0.3 s lead-in
    board.run("wait 0.55");
    EXPECT_TRUE(adBreak->startCount);
    EXPECT_NEAR(adBreak->FillAmount(), 0.5f, 0.05f);
    EXPECT_TRUE(showing().is_null());
    board.run("wait 0.5");
    EXPECT_EQ(showing(), (nlohmann::json{{"type", "interstitial"}, {"reason", "adBreak"}}));
    board.run("ad watch\nwait 0.6");
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(world().time.timeScale, 1.f);
    engine::World::Scope s(world());
    EXPECT_LT(sm().DurationFromAdBreak(), 1.f);
}

TEST_F(AdGame, AnAdBreakWithNothingToShowClosesAtOnce) {
    {
        engine::World::Scope s(world());
        sm().ShowAdBreak();
    }
    board.run("ads network off\nwait 1.3");
    EXPECT_TRUE(showing().is_null());
    board.run("wait 0.5");
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(world().time.timeScale, 1.f);
}

TEST_F(AdGame, AnAdBreakFollowsAMoveOnlyAfterItsCooldown) {
    struct Case {
        float sinceLastAd;
        bool adBreak;
    } const cases[] = {{299, false}, {301, true}};
    for (const auto& c : cases) {
        {
            engine::World::Scope s(world());
            GameManager::instance().play.canShowAdbreak = true;
            sm().SetDurationFromAdBreak(c.sinceLastAd);
        }
        board.run("shoot 2\nwait 1");
        EXPECT_EQ(!popups().empty() && popups()[0] == "AdBreak", c.adBreak) << c.sinceLastAd;
        board.run("wait 2");
        if (!showing().is_null()) board.run("ad watch\nwait 1");
        board.run("wait 0.5");
        ASSERT_TRUE(popups().empty());
        board.run("wait 3");
        ASSERT_TRUE(ready());
    }
}

/// The first line of a tap on a board cell: the finger going down there.
std::string pressOnCell(Board& b, int col, int row) {
    const std::string tap = tapCell(b, col, row);
    return tap.substr(0, tap.find('\n'));
}

std::string releaseOnCell(Board& b, int col, int row) {
    const std::string tap = tapCell(b, col, row);
    return tap.substr(tap.find('\n') + 1);
}

// A player who aims the next shot while an ad break counts down keeps the board's taps: the
// interstitial waits until the finger is lifted.
TEST_F(AdGame, AnAdBreakWaitsForTheFingerToLift) {
    {
        engine::World::Scope s(world());
        GameManager::instance().play.canShowAdbreak = true;
        sm().SetDurationFromAdBreak(301);
    }
    board.run("shoot 2\nwait 0.3");
    ASSERT_EQ(popups(), std::vector<std::string>{"AdBreak"});
    board.run(pressOnCell(board, 1, 2) + "\nwait 3");
    EXPECT_TRUE(showing().is_null()) << "no ad under the finger";
    EXPECT_EQ(popups(), std::vector<std::string>{"AdBreak"});
    board.run(releaseOnCell(board, 1, 2) + "\nwait 0.1");
    EXPECT_EQ(showing(), (nlohmann::json{{"type", "interstitial"}, {"reason", "adBreak"}}));
    board.run("ad watch\nwait 0.6");
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(world().time.timeScale, 1.f);
    EXPECT_EQ(board.dump()["board"][1].size(), 0u) << "the lifted finger fired no shot";
}

/// A tap in the middle of the house ad's card.
const std::string kTapCard = "press 540 900\nrelease 540 900";

// The house ad in the window: taps in its first 0.6 s are taken for taps meant for the board
// and ignored; later ones are the player's clicks.
TEST_F(AdGame, TheHouseAdIgnoresTapsInItsFirstMoments) {
    AFramework::Ads::HouseAds::Install(world());
    auto clicks = [&] {
        engine::World::Scope s(world());
        int n = 0;
        for (const auto& e : TrackingManager::TakeEvents()) n += e.name == "ADS_INTERSTITIAL_CLICK";
        return n;
    };
    clicks();
    {
        engine::World::Scope s(world());
        AdsManager::instance().ShowInterstitial([](bool) {}, "gameOver");
    }
    board.run("wait 0.1\n" + kTapCard + "\nwait 0.3\n" + kTapCard + "\nwait 0.1");
    EXPECT_EQ(clicks(), 0);
    board.run("wait 0.2\n" + kTapCard + "\nwait 0.1");
    EXPECT_EQ(clicks(), 1);
    board.run("ad watch\nwait 0.5");
}

// With every skin but one owned, every skin the house ads promote is that one; with all of
// them owned they promote the modes only.
TEST_F(AdGame, HouseAdsNeverPromoteASkinThePlayerOwns) {
    AFramework::Ads::HouseAds::Install(world());
    auto titles = [&] {
        std::vector<std::string> seen;
        for (int i = 0; i < 8; ++i) {
            {
                engine::World::Scope s(world());
                AdsManager::instance().ShowInterstitial([](bool) {}, "gameOver");
            }
            board.run("wait 0.1");
            auto* title = world().root().find("HouseAds/Backdrop/OnAdClicked/Title");
            if (auto* label = dynamic_cast<engine::Label*>(title)) seen.push_back(label->text);
            board.run("ad watch\nwait 3");
        }
        return seen;
    };
    std::vector<std::string> locked;
    const auto skins = board.dump()["skins"];
    for (const auto& skin : skins)
        if (skin["state"] == "locked") locked.push_back(skin["id"]);
    ASSERT_GT(locked.size(), 1u);
    auto own = [&](const std::string& id) { board.inWorld([&] { GameData::UnlockSkin(id); }); };
    for (size_t i = 1; i < locked.size(); ++i) own(locked[i]);
    int skinAds = 0;
    for (const std::string& t : titles()) {
        if (t.find("skin") == std::string::npos) continue;
        ++skinAds;
        EXPECT_EQ(t, "Try the " + locked[0] + " skin");
    }
    EXPECT_GT(skinAds, 0);
    own(locked[0]);
    for (const std::string& t : titles()) EXPECT_EQ(t.find("skin"), std::string::npos) << t;
}

TEST_F(AdGame, AReturningPlayerSeesTheSplashAdButNotAfterTheGamesOwnAd) {
    // A trip away, the first of the run too, is a new session: the loading message, then the
    // interstitial 0.75 s later.
    board.run("background\nforeground");
    {
        engine::World::Scope s(world());
        EXPECT_TRUE(AdsManager::instance().Overlay().IsShowing());
    }
    board.run("wait 0.8");
    EXPECT_EQ(showing(), (nlohmann::json{{"type", "interstitial"}, {"reason", "splashAd"}}));
    board.run("ad watch\nwait 0.5");
    EXPECT_EQ(world().time.timeScale, 1.f);
    // The interstitial itself took the player out: that return shows nothing.
    board.run("wait 3");
    ASSERT_TRUE(ready());
    board.run("background\nforeground\nwait 1");
    EXPECT_TRUE(showing().is_null());
}

TEST_F(AdGame, TheDriverListsTheShowingAdAndTheDumpCountsRewardedViews) {
    {
        engine::World::Scope s(world());
        AdsManager::instance().ShowRewardVideo([](bool) {}, "freeDiamondHome");
    }
    board.takeOutput();
    board.run("ad");
    EXPECT_EQ(board.takeOutput(), "{\"reason\":\"freeDiamondHome\",\"type\":\"rewarded\"}\n");
    board.run("ad watch\nwait 0.5\nad");
    EXPECT_EQ(board.takeOutput(), "null\n");
    auto ads = board.dump()["ads"];
    EXPECT_EQ(ads["rewardedViews"], 1);
    EXPECT_EQ(ads["lastReason"], "freeDiamondHome");
    EXPECT_EQ(ads["banner"], true);
}
