// The daily quests, the daily reward and the daily goal screen, over a moved clock.
#include <gtest/gtest.h>

#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IDailyFeatures.h"
#include "core/IDailyQuests.h"
#include "core/IGameBar.h"
#include "data/GameData.h"
#include "data/TimeFromEventHelper.h"
#include "effects/GemEffectManager.h"
#include "gameplay/BoardFixture.h"
#include "progression/DailyQuestManager.h"
#include "progression/StateDailyGoal.h"
#include "progression/StateDailyReward.h"
#include "screens/GameBarController.h"
#include "screens/StateManager.h"

namespace {

// The wallet and the booster stock as the game bar keeps them, without animations.
struct WalletBar : IGameBar {
    int paid = 0;
    void IncreaseDiamond(int v, bool, bool) override {
        paid += v;
        GameData::IncreaseDiamond(v);
    }
    void IncreaseHammer(int n, bool) override { GameData::AddFreeHammer(n); }
    void IncreaseSpanner(int n, bool) override { GameData::AddFreeSpanner(n); }
};

// Rewarded videos that are watched to the end, or closed early.
struct Videos : IAds {
    bool watched = true;
    int shown = 0;
    bool IsRewardedVideoAvailable() override { return true; }
    void ShowRewardedVideo(std::function<void(bool)> done, const std::string&) override {
        ++shown;
        done(watched);
    }
};

class Daily : public Board {
  public:
    explicit Daily(const std::string& preset = "")
        : Board(7, false, "", "setting finishTutorial int 1\n" + preset) {
        // A fixed day, and the day's list made on it as a start on that day would.
        run("clock set 2026-12-24T10:00:00Z");
        engine::World::Scope s(app().world());
        core::provide<IGameBar>(bar);
        core::provide<IAds>(ads);
        DailyQuestManager::instance().Init();
    }
    std::shared_ptr<WalletBar> bar = std::make_shared<WalletBar>();
    std::shared_ptr<Videos> ads = std::make_shared<Videos>();
    template <class F>
    auto in(F f) {
        engine::World::Scope s(app().world());
        return f();
    }
    DailyQuestManager& quests() { return DailyQuestManager::instance(); }
    std::vector<std::string> showing() {
        return in([] {
            std::vector<std::string> names;
            for (const GameState* p : StateManager::instance()->ShowingPopups())
                names.push_back(p->name());
            return names;
        });
    }
};

TEST(DailyQuests, TheListRollsOverWithTheUtcDay) {
    struct Case {
        const char* later;
        bool fresh;
    } const cases[] = {
        {"2026-12-24T23:59:00Z", false},  // same day: the list and its progress come back
        {"2026-12-25T00:00:01Z", true},   // the next day: a new list
        {"2026-12-28T09:00:00Z", true},   // days later
        {"2026-12-20T09:00:00Z", false},  // a clock set back keeps the day's list
    };
    for (const Case& c : cases) {
        Daily g;
        g.run("clock set 2026-12-24T10:00:00Z");
        g.in([&] {
            auto& q = g.quests();
            q.Init();
            const auto& list = q.DailyQuests();
            EXPECT_EQ(list.size(), 5u);
            EXPECT_EQ(list[0]->type, QuestType::All);
            EXPECT_EQ(list[1]->type, QuestType::ReachY);
            EXPECT_EQ(list[2]->type, QuestType::MergexTimes);
            EXPECT_TRUE(list[3]->type == QuestType::UseHammer ||
                        list[3]->type == QuestType::UseSpanner);
            EXPECT_TRUE(list[4]->type == QuestType::VideoSpin ||
                        list[4]->type == QuestType::WatchVideo);
            q.OnMerge(7);
            q.ReceiveReward(QuestType::ReachY);
            return 0;
        });
        g.run(std::string("clock set ") + c.later);
        g.in([&] {
            auto& q = g.quests();
            q.Init();  // as a restart of the game does
            EXPECT_EQ(q.MergeXTimes.progress, c.fresh ? 0 : 7) << c.later;
            EXPECT_EQ(q.ReachY.isRecieved, !c.fresh) << c.later;
            return 0;
        });
    }
}

TEST(DailyQuests, RollOverWhileTheGameStaysOpen) {
    Daily g;
    g.run("clock set 2026-12-24T23:59:50Z\nwait 4");
    g.in([&] { g.quests().OnMerge(3); });
    g.run("clock advance 20\nwait 11");
    EXPECT_EQ(g.in([&] { return g.quests().MergeXTimes.progress; }), 0);
}

TEST(DailyQuests, PlayCountsIntoTheQuests) {
    Daily g;
    g.run("clock set 2026-12-24T10:00:00Z");
    // Merges through real shots, the rest through the hooks play calls.
    g.run("taptoplay\ncell 0 0 8\npreview 8\nshoot 0\ncell 2 0 4\ncell 2 1 4\npreview 4\nshoot 2");
    g.in([&] {
        auto& q = g.quests();
        EXPECT_EQ(q.MergeXTimes.progress, 2);
        IDailyQuests& hook = core::hook<IDailyQuests>();
        hook.OnUseHammer();
        hook.OnUseSpanner();
        hook.OnWatchVideoRewardToSpin();
        hook.OnWatchVideoReward();
        hook.OnReachNewNumber();
        EXPECT_EQ(q.UseHammer.progress, 1);
        EXPECT_EQ(q.UseSpanner.progress, 1);
        EXPECT_EQ(q.VideoSpin.progress, 1);
        EXPECT_EQ(q.WatchVideo.progress, 1);
        EXPECT_EQ(q.ReachY.progress, 1);
        // The all-quests one counts the completed quests of the day's list, itself included.
        int done = 0;
        for (auto* d : q.DailyQuests())
            if (d->type != QuestType::All && d->IsCompleteAll()) ++done;
        EXPECT_EQ(q.CompleteAll.progress, done);
        return 0;
    });
}

TEST(DailyQuests, ADamagedStoredListStartsADayOver) {
    Daily g("setting DailyQuestProgress text 0,1,False 9,3,True");
    g.run("clock set 2026-12-24T10:00:00Z");
    g.in([&] {
        platform::settings().setText("DailyQuestProgress", "0,1,False 9,3,True ");
        TimeFromEventHelper::OnEventExecute("DailyQuest");
        g.quests().Init();
        EXPECT_EQ(g.quests().DailyQuests().size(), 5u);
        return 0;
    });
}

TEST(DailyReward, CalendarDays) {
    struct Step {
        const char* clock;
        bool claimable;
        int dayBefore;  // the calendar's day when the home screen looks
    } const steps[] = {
        {"2026-12-24T10:00:00Z", true, 0},   // a new player: day 1
        {"2026-12-24T22:00:00Z", false, 1},  // claimed today
        {"2026-12-25T00:30:00Z", true, 1},   // the next day: day 2
        {"2026-12-25T08:00:00Z", false, 2},
        {"2026-12-24T08:00:00Z", false, 2},  // a clock set back pays nothing
        {"2026-12-28T08:00:00Z", true, 0},   // days missed: day 1 again
    };
    Daily g;
    for (const Step& s : steps) {
        g.run(std::string("clock set ") + s.clock);
        const bool due = g.in([] { return core::hook<IDailyFeatures>().IsDailyRewardDue(); });
        EXPECT_EQ(due, s.claimable) << s.clock;
        EXPECT_EQ(g.dump()["dailyReward"]["day"], s.dayBefore) << s.clock;
        g.run("popup DailyReward\nwait 0.5");
        const std::string claim = g.driver().execute("tap DailyReward/OnClaimClick");
        EXPECT_EQ(claim.empty(), s.claimable) << s.clock;
        g.run("wait 2");
        EXPECT_TRUE(g.showing().empty() || !s.claimable) << s.clock;
        if (!g.showing().empty()) g.run("closeall\nwait 0.5");
    }
    EXPECT_EQ(g.bar->paid, 50 + 50);  // day 1 twice, before and after the gap; day 2 is a hammer
}

TEST(DailyReward, AVideoDoublesTheDayAndAnEarlyCloseChangesNothing) {
    Daily g;
    g.run("clock set 2026-12-24T10:00:00Z\npopup DailyReward\nwait 0.5");
    g.ads->watched = false;
    g.run("tap DailyReward/OnMultipleClick\nwait 0.5");
    EXPECT_EQ(g.bar->paid, 0);
    EXPECT_EQ(g.dump()["dailyReward"]["claimable"], true);
    g.ads->watched = true;
    g.run("tap DailyReward/OnMultipleClick");
    EXPECT_EQ(g.bar->paid, 100);
    // A second tap before the popup closes pays nothing more.
    g.in([] {
        static_cast<StateDailyReward*>(StateManager::instance()->FindPopup("DailyReward"))
            ->Claim(false);
        return 0;
    });
    EXPECT_EQ(g.bar->paid, 100);
}

TEST(DailyReward, TheBundleDayPaysAllThreeDoubled) {
    Daily g("setting DailyRewardDay int 6");
    const int hammers = g.in([] { return GameData::GetFreeHammer(); });
    const int spanners = g.in([] { return GameData::GetFreeSpanner(); });
    g.run("popup DailyReward\nwait 0.5\ntap DailyReward/OnMultipleClick\nwait 2");
    EXPECT_EQ(g.bar->paid, 400);
    EXPECT_EQ(g.in([] { return GameData::GetFreeHammer(); }), hammers + 4);
    EXPECT_EQ(g.in([] { return GameData::GetFreeSpanner(); }), spanners + 4);
    EXPECT_EQ(g.get("DailyRewardDay"), "7");
}

TEST(DailyGoal, ClaimsArePresentedInOrderAndPaidOnce) {
    Daily g;
    g.run("clock set 2026-12-24T10:00:00Z");
    g.in([&] {
        auto& q = g.quests();
        q.OnMerge(50);  // row 2 complete
        q.OnReachY();   // row 1 complete
        return 0;
    });
    g.run("popup DailyGoal\nwait 3");
    auto* goal = g.in([] {
        return static_cast<StateDailyGoal*>(StateManager::instance()->FindPopup("DailyGoal"));
    });
    ASSERT_TRUE(goal->PanelOpen());
    EXPECT_EQ(goal->currentQuestData->type, QuestType::ReachY) << "row 1 before row 2";
    g.run("tap DailyGoal/OnClaimClicked\nwait 0.1");
    g.in([&] { goal->OnClaimClicked(); });  // a second tap on the same panel
    g.run("wait 4");
    EXPECT_EQ(g.bar->paid, g.in([&] { return g.quests().ReachY.reward; }));
    ASSERT_TRUE(goal->PanelOpen()) << "the next completed quest follows";
    EXPECT_EQ(goal->currentQuestData->type, QuestType::MergexTimes);
    g.ads->watched = false;
    g.run("tap DailyGoal/OnMultipleClicked\nwait 0.5");
    EXPECT_TRUE(goal->PanelOpen()) << "a video closed early keeps the panel";
    g.ads->watched = true;
    g.run("tap DailyGoal/OnMultipleClicked\nwait 3");
    const int merge = g.in([&] { return g.quests().MergeXTimes.reward; });
    EXPECT_EQ(g.bar->paid, g.in([&] { return g.quests().ReachY.reward; }) + 3 * merge);
    auto quests = g.dump()["quests"];
    EXPECT_EQ(quests[1]["claimed"], true);
    EXPECT_EQ(quests[2]["claimed"], true);
}

// The day's reward and the wheel have had their turn, so home opens nothing by itself.
void dailyPopupsSeen(Daily& g) {
    g.in([] {
        for (const char* key : {"DailyReward", "AutoShowPiggyBank", "AutoShowSpinWheel"})
            TimeFromEventHelper::OnEventExecute(key);
        return 0;
    });
}

// The badge dots of the home and pause screens, as drawn.
bool badgeOn(Daily& g, const std::string& screen, const std::string& badge) {
    return g.in([&] {
        auto* p = StateManager::instance()->FindPopup(screen);
        auto* b = p ? p->find(badge) : nullptr;
        return b && b->activeInHierarchy();
    });
}

TEST(DailyGoal, BadgesGoOutOnceEverythingIsClaimed) {
    struct Case {
        const char* open;  // how the player reaches the quests
        const char* screen;
        const char* button;  // the entry that carries the badge
    } const cases[] = {
        {"popup Home", "Home", "OnQuestClicked"},
        {"tap GameBar/OnPauseClicked", "Pause", "OnDailyQuestClicked"},
    };
    for (const Case& c : cases) {
        Daily g;
        dailyPopupsSeen(g);
        g.in([&] { return g.quests().OnMerge(50), 0; });
        g.run(std::string(c.open) + "\nwait 1");
        const std::string badge = std::string("DailyQuestNoti");
        ASSERT_TRUE(badgeOn(g, c.screen, badge)) << c.screen;
        g.run(std::string("tap ") + c.screen + "/" + c.button + "\nwait 3");
        g.run("tap DailyGoal/OnClaimClicked\nwait 3\nclose\nwait 1");
        ASSERT_EQ(g.showing().back(), c.screen);
        EXPECT_FALSE(badgeOn(g, c.screen, badge)) << c.screen << ": nothing is left to claim";
    }
}

TEST(DailyGoal, ThePauseRewardBadgeGoesOutAfterTheClaim) {
    Daily g;
    g.run("tap GameBar/OnPauseClicked\nwait 1");
    ASSERT_EQ(g.showing().back(), "Pause");
    const std::string badge = "DailyRewardNoti";
    ASSERT_TRUE(badgeOn(g, "Pause", badge));
    g.run("tap Pause/OnDailyRewardClicked\nwait 1\ntap DailyReward/OnClaimClick\nwait 3");
    if (g.showing().back() == "DailyReward") g.run("close\nwait 1");
    ASSERT_EQ(g.showing(), std::vector<std::string>{"Pause"});
    EXPECT_FALSE(badgeOn(g, "Pause", badge));
}

// What row i of the quest screen shows: its progress text and whether it offers a claim.
std::pair<std::string, bool> row(Daily& g, int i) {
    return g.in([&] {
        auto* goal = static_cast<StateDailyGoal*>(StateManager::instance()->FindPopup("DailyGoal"));
        DailyQuestUI* r = goal->DailyQuestUis[static_cast<size_t>(i)];
        return std::pair{r->progressText->text, r->claimButton->activeInHierarchy()};
    });
}

TEST(DailyGoal, RowsBehindTheClaimPanelShowTheirCounts) {
    Daily g;
    g.in([&] {
        IDailyQuests& hook = core::hook<IDailyQuests>();
        hook.OnReachNewNumber();  // row 1: its panel comes first
        hook.OnMerge(57);
        hook.OnUseHammer();
        hook.OnUseSpanner();
        for (int i = 0; i < 4; ++i) hook.OnWatchVideoReward();
        hook.OnWatchVideoRewardToSpin();
        return 0;
    });
    g.run("popup DailyGoal\nwait 0.1");
    for (int i = 0; i < 5; ++i) {
        const auto [text, claim] = row(g, i);
        if (text.rfind("0/", 0) == 0) {
            EXPECT_FALSE(claim) << "row " << i << " before its bar";
        }
    }
    g.run("wait 3");
    auto* goal = g.in([] {
        return static_cast<StateDailyGoal*>(StateManager::instance()->FindPopup("DailyGoal"));
    });
    ASSERT_TRUE(goal->PanelOpen());
    for (int i = 2; i < 5; ++i) {
        const auto [text, claim] = row(g, i);
        const int max = g.in([&] { return g.quests().DailyQuests()[static_cast<size_t>(i)]->max; });
        EXPECT_EQ(text, std::to_string(max) + "/" + std::to_string(max)) << "row " << i;
        EXPECT_TRUE(claim) << "row " << i;
    }
}

TEST(DailyGoal, AnOpenQuestScreenShowsTheNewDay) {
    Daily g;
    g.run("clock set 2026-12-24T23:59:50Z");
    g.in([&] { return g.quests().OnMerge(3), 0; });
    g.run("popup DailyGoal\nwait 2");
    EXPECT_EQ(row(g, 2).first, "3/50");
    g.run("clock advance 86400\nwait 11");
    EXPECT_EQ(row(g, 2).first, "0/50") << "the new day's count, without reopening the screen";
    g.in([&] {
        auto* goal = static_cast<StateDailyGoal*>(StateManager::instance()->FindPopup("DailyGoal"));
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(goal->DailyQuestUis[i]->data, g.quests().DailyQuests()[i]) << "row " << i;
        return 0;
    });
}

TEST(DailyGoal, TheHomeBadgeGoesOutWhenTheDayRollsOver) {
    Daily g;
    dailyPopupsSeen(g);
    g.in([&] { return g.quests().OnMerge(50), 0; });
    g.run("popup Home\nwait 1");
    ASSERT_TRUE(badgeOn(g, "Home", "DailyQuestNoti"));
    g.run("clock advance 86400\nwait 11");
    EXPECT_EQ(g.showing().back(), "Home");
    EXPECT_FALSE(badgeOn(g, "Home", "DailyQuestNoti"));
}

TEST(DailyGoal, TheWaitingDiamondsFloatClearOfTheClaimButtons) {
    Daily g;
    dailyPopupsSeen(g);
    g.in([] {  // the real bar, which starts the claim's diamonds
        auto* bar =
            dynamic_cast<GameBarController*>(engine::World::require().root().find("GameBar"));
        core::provideUnowned<IGameBar>(bar);
        return bar != nullptr;
    });
    g.in([&] { return g.quests().OnMerge(50), 0; });
    g.run("popup Home\nwait 1\ntap Home/OnQuestClicked\nwait 4");
    auto* goal = g.in([] {
        return static_cast<StateDailyGoal*>(StateManager::instance()->FindPopup("DailyGoal"));
    });
    ASSERT_TRUE(goal->PanelOpen());
    auto waiting = [&] {
        return g.in([] {
            std::vector<engine::Rect> rects;
            for (GemEffect* gem : GemEffectManager::Create(engine::World::require()).gems)
                if (gem->activeInHierarchy()) rects.push_back(gem->canvasRect());
            return rects;
        });
    };
    const auto before = waiting();
    ASSERT_FALSE(before.empty()) << "the claim's diamonds have popped up";
    for (const char* button : {"OnMultipleClicked", "OnClaimClicked"}) {
        const engine::Rect b =
            g.in([&] { return static_cast<engine::UINode*>(goal->find(button))->canvasRect(); });
        for (const engine::Rect& r : before)
            EXPECT_FALSE(r.x < b.x + b.w && b.x < r.x + r.w && r.y < b.y + b.h && b.y < r.y + r.h)
                << button;
    }
    g.run("wait 0.45");
    const auto later = waiting();
    ASSERT_EQ(later.size(), before.size());
    int moved = 0;
    for (size_t i = 0; i < later.size(); ++i) moved += later[i].center().y != before[i].center().y;
    EXPECT_EQ(moved, static_cast<int>(later.size())) << "they float while they wait";
    // The claim still sends them to the counter.
    g.run("tap DailyGoal/OnClaimClicked\nwait 2");
    EXPECT_TRUE(waiting().empty());
}

TEST(DailyGoal, AClaimPanelOpenAtMidnightPaysAndLeavesTheNewDayUnclaimed) {
    Daily g;
    g.run("clock set 2026-12-24T23:59:30Z");
    g.in([&] { return g.quests().OnMerge(50), 0; });
    g.run("popup DailyGoal\nwait 3");
    auto* goal = g.in([] {
        return static_cast<StateDailyGoal*>(StateManager::instance()->FindPopup("DailyGoal"));
    });
    ASSERT_TRUE(goal->PanelOpen());
    g.run("clock advance 60\nwait 11");
    ASSERT_EQ(g.dump()["clock"], "2026-12-25T00:00:30Z");
    g.run("tap DailyGoal/OnClaimClicked\nwait 3");
    EXPECT_EQ(g.bar->paid, g.in([&] { return g.quests().MergeXTimes.reward; }));
    const auto quests = g.dump()["quests"];
    for (const auto& q : quests) {
        EXPECT_EQ(q["claimed"], false) << q.dump();
        EXPECT_EQ(q["progress"], 0) << q.dump();
    }
    EXPECT_FALSE(goal->PanelOpen());
    EXPECT_EQ(row(g, 2).first, "0/50");
}

}  // namespace
