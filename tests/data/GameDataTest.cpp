/*
 * Checks the player's profile by calling GameData and then looking at two things: the keys in the
 * settings store and the events left in the tracking queue. Most tests put a memory store in place
 * first, so each starts as a new player; a journal store takes its place where the order of writes
 * and events counts. Reading the events also removes them, so every check sees what happened since
 * the last one. The final test leaves the memory store out and goes through the file on disk.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "data/GameData.h"
#include "engine/Log.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SqliteSettingsStore.h"
#include "support/TempWorld.h"

namespace {

// Drains the queue and keeps the names, dropping the parameters. Calling it is also how a test
// discards events it does not care about.
std::vector<std::string> takeNames() {
    std::vector<std::string> names;
    for (auto& e : TrackingManager::TakeEvents()) names.push_back(e.name);
    return names;
}

// Writes and reported events in the order they happened, to check the binding orders.
class JournalStore : public platform::MemorySettingsStore {
  public:
    std::vector<std::string> journal;
    bool set(const std::string& key, const platform::SettingValue& value) override {
        // Events tracked since the last write happened before this one, so they are entered first.
        // The other way round, "event before flag" would look like "flag before event".
        flushEvents();
        journal.push_back("set " + key);
        return MemorySettingsStore::set(key, value);
    }
    // Also called by the test at the end, because an event that follows the last write has no
    // later set() to enter it.
    void flushEvents() {
        for (auto& name : takeNames()) journal.push_back("event " + name);
    }
};

class GameDataTest : public ::testing::Test {
  protected:
    // The members are built before this body runs, so the store exists when it is installed. Tests
    // keep the pointer to read raw keys past GameData.
    GameDataTest() { platform::useSettings(store); }
    testing_support::TempWorld world;
    std::shared_ptr<platform::MemorySettingsStore> store =
        std::make_shared<platform::MemorySettingsStore>();
};

}  // namespace

TEST_F(GameDataTest, NewPlayer) {
    auto journal = std::make_shared<JournalStore>();
    platform::useSettings(journal);
    EXPECT_EQ(GameData::GetDiamond(), 0);
    // A new player owns one free hammer and one free spanner, and has vibration and notifications
    // on, so a missing key does not mean zero or false everywhere.
    EXPECT_EQ(GameData::GetFreeHammer(), 1);
    EXPECT_EQ(GameData::GetFreeSpanner(), 1);
    EXPECT_FALSE(GameData::GetIsMute());
    EXPECT_TRUE(GameData::GetIsVibrate());
    EXPECT_EQ(GameData::GetMode(), 0);
    EXPECT_EQ(GameData::GetHighScore(), 0);
    EXPECT_EQ(GameData::GetHighNum(), 0);
    EXPECT_EQ(GameData::GetGameData(), "");
    EXPECT_EQ(GameData::GetCurrentSkin(), "Default");
    EXPECT_FALSE(GameData::IsFinishTutorialFromStore());
    EXPECT_FALSE(GameData::isRated());
    EXPECT_FALSE(GameData::IsTimeModeUnlocked());
    EXPECT_TRUE(GameData::NotInfUpdate());
    EXPECT_TRUE(GameData::IsEnableNoti());
    EXPECT_TRUE(journal->journal.empty()) << "reading must not write";
}

// The limits are inclusive, 499 + 1 reports 500, and each is reported once: in the first run the
// balance drops to 300 and climbs to 1200 again without an event. A single gain of 1200 reports
// both.
TEST_F(GameDataTest, DiamondMilestones) {
    struct Step {
        int amount;
        int balance;
        std::vector<std::string> events;
    };
    const std::vector<std::vector<Step>> runs = {
        {{600, 600, {"us_diamond_500"}},
         {500, 1100, {"us_diamond_1000"}},
         {-800, 300, {}},
         {900, 1200, {}}},
        {{1200, 1200, {"us_diamond_500", "us_diamond_1000"}}},
        {{499, 499, {}},
         {1, 500, {"us_diamond_500"}},
         {499, 999, {}},
         {1, 1000, {"us_diamond_1000"}}},
        {{-5, -5, {}}},  // spending is not clamped; callers check the balance
    };
    for (const auto& run : runs) {
        // A new world and store for each run, as the milestone flags of the run before would
        // silence its events.
        testing_support::TempWorld fresh;
        platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
        for (const auto& step : run) {
            GameData::IncreaseDiamond(step.amount);
            EXPECT_EQ(GameData::GetDiamond(), step.balance);
            EXPECT_EQ(takeNames(), step.events) << "after " << step.amount;
        }
    }
}

// The order decides what a crash between two steps leaves behind: with the flag first the event
// can be lost, with the event first it can be sent twice. The journal pins down which order each
// call uses.
TEST_F(GameDataTest, BindingOrdersOfWritesAndEvents) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> journal;
    };
    const std::vector<Case> cases = {
        {"balance before milestones",
         [] { GameData::IncreaseDiamond(1000); },
         {"set diamond", "set diamond500", "event us_diamond_500", "set diamond1000",
          "event us_diamond_1000"}},
        {"score: event before flag",
         [] { GameData::OnHighScoreChange(36000); },
         {"event ua_score_15000", "set highscore15000", "event ua_score_25000",
          "set highscore25000", "event ua_score_35000", "set highscore35000"}},
        {"match: flag before event",
         [] { GameData::OnMatch16k(); },
         {"set match16k", "event ua_match16k"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto journal = std::make_shared<JournalStore>();
        platform::useSettings(journal);
        c.call();
        // Without this the last event of the first and third case, tracked after the final write,
        // would be absent.
        journal->flushEvents();
        EXPECT_EQ(journal->journal, c.journal);
    }
}

// Unlike the diamond limits, these must be exceeded. One score can pass several: 25000.5 reports
// 15000 and 25000, and 36000 then adds just 35000.
TEST_F(GameDataTest, HighScoreMilestonesAreStrictAndOnce) {
    GameData::OnHighScoreChange(15000);
    EXPECT_TRUE(takeNames().empty()) << "the threshold itself does not count";
    GameData::OnHighScoreChange(25000.5);
    EXPECT_EQ(takeNames(), (std::vector<std::string>{"ua_score_15000", "ua_score_25000"}));
    GameData::OnHighScoreChange(36000);
    EXPECT_EQ(takeNames(), std::vector<std::string>{"ua_score_35000"});
    GameData::OnHighScoreChange(36000);
    EXPECT_TRUE(takeNames().empty());
}

TEST_F(GameDataTest, CounterEventsByCall) {
    struct Case {
        const char* name;
        void (*call)();
        // Holds one entry per call, so the table shows where the events start and stop. The third
        // call for 1024 is the first to report, and the sixth is silent again.
        std::vector<std::string> perCall;  // event of the n-th call, "" for none
    };
    const std::vector<Case> cases = {
        {"merge 1024",
         GameData::OnMerge1024,
         {"", "", "ua_merge_1024_3", "ua_merge_1024_4", "ua_merge_1024_5", ""}},
        {"merge 2048",
         GameData::OnMerge2048,
         {"ua_merge_2048_1", "ua_merge_2048_2", "ua_merge_2048_3", "ua_merge_2048_4",
          "ua_merge_2048_5", "ua_merge_2048_6", ""}},
        {"hammer",
         GameData::IncreaseHammerUsedTime,
         {"", "ua_use_hammer_2", "ua_use_hammer_3", "ua_use_hammer_4", ""}},
        {"spanner",
         GameData::IncreaseSpannerUsedTime,
         {"", "ua_use_spanner_2", "ua_use_spanner_3", "ua_use_spanner_4", ""}},
        {"match 4k", GameData::OnMatch4K, {"ua_match4k", ""}},
        {"match 8k", GameData::OnMatch8k, {"ua_match8k", ""}},
        {"match 16k", GameData::OnMatch16k, {"ua_match16k", ""}},
        {"match 32k", GameData::OnMatch32k, {"ua_match32k", ""}},
        {"match 64k", GameData::OnMatch64k, {"ua_match64k", ""}},
        {"match 128k", GameData::OnMatch128k, {"ua_match128k", ""}},
    };
    for (const auto& c : cases) {
        for (size_t n = 0; n < c.perCall.size(); ++n) {
            // The count carries over from call to call within a case. The cases share one store
            // without disturbing each other, since each has its own counter.
            c.call();
            auto want = c.perCall[n].empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{c.perCall[n]};
            EXPECT_EQ(takeNames(), want) << c.name << " call " << n + 1;
        }
    }
    // Counting goes on after the last event: seven calls give 7 although the seventh reported
    // nothing.
    EXPECT_EQ(store->getInt("merge2048", 0), 7);
    EXPECT_EQ(store->getInt("hammerUsedTime", 0), 5);
}

// A new player begins with 1, so adding 3 leaves 4. The clamp applies at every step: 1 - 5 is held
// at 0 and the 2 that follow give 2, where clamping the sum would give 0.
TEST_F(GameDataTest, FreeBoostersNeverGoBelowZero) {
    struct Case {
        std::vector<int> adds;
        int left;
    };
    const std::vector<Case> cases = {
        {{-1}, 0}, {{-1, -1}, 0}, {{-5, 2}, 2}, {{3}, 4}, {{INT_MAX, INT_MAX}, INT_MAX}};
    for (const auto& c : cases) {
        platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
        for (int a : c.adds) {
            GameData::AddFreeHammer(a);
            GameData::AddFreeSpanner(a);
        }
        EXPECT_EQ(GameData::GetFreeHammer(), c.left);
        EXPECT_EQ(GameData::GetFreeSpanner(), c.left);
    }
}

// Signed overflow is undefined in C++, so the sum has to be limited before it is stored. Just the
// top is limited; a negative balance is allowed, as the milestone test shows.
TEST_F(GameDataTest, WalletSaturatesInsteadOfWrapping) {
    GameData::IncreaseDiamond(INT_MAX);
    GameData::IncreaseDiamond(10);
    EXPECT_EQ(GameData::GetDiamond(), INT_MAX);
}

TEST_F(GameDataTest, BestValuesOnlyRiseAndBelongToTheirMode) {
    // A missing score reads as 0, so 0 is not a rise. The result tells the caller whether there is
    // a new best.
    EXPECT_FALSE(GameData::SetHighScore(0));
    EXPECT_FALSE(store->hasKey("highscoreClassic")) << "an equal value writes nothing";
    EXPECT_TRUE(GameData::SetHighScore(1500));
    EXPECT_FALSE(GameData::SetHighScore(1500));
    EXPECT_FALSE(GameData::SetHighScore(1499));
    EXPECT_TRUE(GameData::SetHighNum(2048));
    GameData::SaveGameData("classic game");

    // Switching the mode changes which keys the plain getters and setters use. The classic values
    // are still there, as the getters named after a mode show further down.
    GameData::SetMode(1);
    EXPECT_EQ(GameData::GetHighScore(), 0);
    EXPECT_EQ(GameData::GetHighNum(), 0);
    EXPECT_EQ(GameData::GetGameData(), "");
    EXPECT_TRUE(GameData::SetHighScore(700));
    EXPECT_TRUE(GameData::SetHighNum(1e20));
    GameData::SaveGameData("time game");

    EXPECT_EQ(GameData::GetHighScoreClassic(), 1500);
    EXPECT_EQ(GameData::GetHighScoreTime(), 700);
    EXPECT_EQ(GameData::GetHighNumClassic(), 2048);
    EXPECT_EQ(GameData::GetHighNumTime(), 1e20);
    // Numbers are kept as text, with an exponent for large ones, so the spelling is part of the
    // saved format and has to stay readable.
    EXPECT_EQ(store->getText("highNumberTime", ""), "1E+20");
    EXPECT_EQ(GameData::GetGameDataClassic(), "classic game");
    EXPECT_EQ(GameData::GetGameDataTimeMode(), "time game");

    GameData::SetMode(7);  // any mode other than 0 reads the second set of keys
    EXPECT_EQ(GameData::GetHighScore(), 700);
    GameData::SetMode(0);
    EXPECT_EQ(GameData::GetHighScore(), 1500);
    // Saving an empty string clears the saved game of the current mode and leaves the other mode's
    // alone.
    GameData::SaveGameData("");
    EXPECT_EQ(GameData::GetGameData(), "");
    EXPECT_EQ(GameData::GetGameDataTimeMode(), "time game");
}

// A decimal comma makes the whole text unreadable: the result is 0, not 12. The log line names the
// key, and since the old value now counts as 0, a score of 3 is accepted as a new best.
TEST_F(GameDataTest, UnreadableStoredNumberReadsAsZeroWithALogLine) {
    store->setText("highscoreClassic", "12,5");
    engine::LogCapture log;
    EXPECT_EQ(GameData::GetHighScore(), 0);
    EXPECT_TRUE(log.contains("highscoreClassic"));
    EXPECT_TRUE(GameData::SetHighScore(3));
}

// The number's text is itself the key of its counter. It has at most 15 significant digits, so 2
// to the power of 60 becomes 1.15292150460685E+18 while 1048576 stays plain. A different format
// would lose counts already saved.
TEST_F(GameDataTest, BigBlocksCountUnderTheNumberText) {
    const std::vector<std::pair<double, std::string>> cases = {
        {1024, "1024"},
        {-1, "-1"},
        {1048576, "1048576"},
        {1152921504606846976.0, "1.15292150460685E+18"}};
    for (const auto& [num, key] : cases) {
        // The key is missing at first and reads as 0; two saves then make 2.
        EXPECT_EQ(GameData::GetBigBlock(num), 0);
        GameData::SaveBigBlock(num);
        GameData::SaveBigBlock(num);
        EXPECT_EQ(store->getInt(key, 0), 2) << key;
        EXPECT_EQ(GameData::GetBigBlock(num), 2);
    }
}

TEST_F(GameDataTest, SkinRules) {
    // These two skins are replaced when read, not when written, so the stored text still holds the
    // choice.
    for (const char* hidden : {"Cat Lover", "Dog Lover"}) {
        GameData::SetCurrentSkin(hidden);
        EXPECT_EQ(GameData::GetCurrentSkin(), "Default");
        EXPECT_EQ(store->getText("currentSkin", ""), hidden) << "the stored choice stays";
    }
    GameData::SetCurrentSkin("Ocean");
    EXPECT_EQ(GameData::GetCurrentSkin(), "Ocean");

    // Presence counts, read against a default of -1.
    const std::vector<std::pair<std::optional<int>, bool>> unlocked = {
        {std::nullopt, false}, {0, true}, {1, true}, {5, true}, {-1, false}};
    // A stored -1 equals the default and so looks the same as a missing key, while a stored 0
    // counts as unlocked.
    for (const auto& [stored, want] : unlocked) {
        if (stored)
            store->setInt("unlockedSkinNeon", *stored);
        else
            store->remove("unlockedSkinNeon");
        // 999 is printed for the case without a stored value.
        EXPECT_EQ(GameData::IsSkinUnlocked("Neon"), want) << (stored ? *stored : 999);
    }
}

TEST_F(GameDataTest, UnlockSkinMarksItNewAndCountsIt) {
    // Notes the kind and number of each call in one list, so that the order across the three hooks
    // can be checked as well.
    struct Hooks : IGameEventLog {
        std::vector<std::string> seen;
        void OnSkinUnlocked(int n) override { seen.push_back("skin " + std::to_string(n)); }
        void OnSession(int n) override { seen.push_back("session " + std::to_string(n)); }
        void OnVideoSpin(int n) override { seen.push_back("spin " + std::to_string(n)); }
    };
    auto hooks = std::make_shared<Hooks>();
    core::provide<IGameEventLog>(hooks);

    // Unlocking does three things at once: it sets the skin's flag, marks it as new and raises the
    // total that the hook receives. Removing the mark later leaves the skin unlocked.
    GameData::UnlockSkin("Forest");
    EXPECT_EQ(store->getInt("unlockedSkinForest", 0), 1);
    EXPECT_TRUE(GameData::IsSkinUnlocked("Forest"));
    EXPECT_TRUE(GameData::IsNewUnlock("Forest"));
    GameData::UnMarkSkinAsNew("Forest");
    EXPECT_FALSE(GameData::IsNewUnlock("Forest"));
    GameData::UnlockSkin("Candy");
    GameData::IncreaseSession();
    GameData::IncreaseCompleteSpin();
    GameData::IncreaseCompleteSpin();
    EXPECT_EQ(GameData::GetSkinsUnlocked(), 2);
    EXPECT_EQ(GameData::GetSessions(), 1);
    EXPECT_EQ(GameData::GetCompletedSpin(), 2);
    // The hooks get the total after the increase, so the first call says 1 and not 0.
    EXPECT_EQ(hooks->seen,
              (std::vector<std::string>{"skin 1", "skin 2", "session 1", "spin 1", "spin 2"}));
}

TEST_F(GameDataTest, FlagsCountOnlyWhenOne) {
    struct Case {
        const char* key;
        bool (*read)();
    };
    const Case cases[] = {{"mute", GameData::GetIsMute},
                          {"vibrate", GameData::GetIsVibrate},
                          {"isLoginLB", GameData::IsLoginedLB},
                          {"rate", GameData::isRated},
                          {"timeModeUnlocked", GameData::IsTimeModeUnlocked},
                          {"finishTutorial", GameData::IsFinishTutorialFromStore}};
    for (const auto& c : cases) {
        // 2 and -1 would be true as a plain int-to-bool conversion, but a flag has to equal 1. For
        // vibration this differs from a missing key, which reads as true.
        for (int v : {1, 0, 2, -1}) {
            store->setInt(c.key, v);
            EXPECT_EQ(c.read(), v == 1) << c.key << "=" << v;
        }
    }
    // The loop left -1 under each key of the table, so a true reading below has to come from the
    // setter.
    GameData::SetIsMute(true);
    GameData::SetIsViBrate(false);
    GameData::LoginLB();
    GameData::UnlockTimeMode();
    GameData::InfUpdate();
    EXPECT_TRUE(GameData::GetIsMute());
    EXPECT_FALSE(GameData::GetIsVibrate());
    EXPECT_TRUE(GameData::IsLoginedLB());
    EXPECT_TRUE(GameData::IsTimeModeUnlocked());
    // The getter asks the opposite question: it is true until the flag is written.
    EXPECT_FALSE(GameData::NotInfUpdate());
    GameData::NotLoginLB();
    EXPECT_FALSE(GameData::IsLoginedLB());
}

TEST_F(GameDataTest, InfUpdateWritesOnlyWhenTheFlagChanges) {
    auto journal = std::make_shared<JournalStore>();
    platform::useSettings(journal);
    GameData::InfUpdate();
    // The second call finds 1 and must leave the store untouched; the journal would show the extra
    // write.
    GameData::InfUpdate();
    EXPECT_EQ(journal->journal, std::vector<std::string>{"set infUpdate"});
    EXPECT_EQ(journal->getInt("infUpdate", 0), 1);
    // Anything but 1 is not the flag yet, so it is written over.
    for (const platform::SettingValue& v : {platform::SettingValue(2), platform::SettingValue(0),
                                            platform::SettingValue(std::string("1"))}) {
        // Seeding goes through the same journal, so the entry it makes is cleared before the call
        // under test. The text "1" shows that the type counts too, not just how the value looks.
        journal->set("infUpdate", v);
        journal->journal.clear();
        GameData::InfUpdate();
        EXPECT_EQ(journal->journal, std::vector<std::string>{"set infUpdate"});
        EXPECT_EQ(journal->getInt("infUpdate", 0), 1);
        EXPECT_FALSE(GameData::NotInfUpdate());
    }
}

TEST_F(GameDataTest, TutorialFlagIsCachedAtCreation) {
    GameData::OnCreate();
    EXPECT_FALSE(GameData::IsFinishTutorial());
    // Writes past GameData, so the stored flag and the cached one now disagree and the two getters
    // can be told apart.
    store->setInt("finishTutorial", 1);
    EXPECT_FALSE(GameData::IsFinishTutorial()) << "the cache is loaded only at creation";
    EXPECT_TRUE(GameData::IsFinishTutorialFromStore());
    GameData::OnCreate();
    EXPECT_TRUE(GameData::IsFinishTutorial());

    platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
    // Reloads the cache from the new, empty store. Without it the value true from above would
    // remain and the check after SetFinishTutorial would prove nothing.
    GameData::OnCreate();
    GameData::SetFinishTutorial();
    EXPECT_TRUE(GameData::IsFinishTutorial());
    // The setter must change both places: the cache for this run and the store for the next.
    EXPECT_TRUE(GameData::IsFinishTutorialFromStore());
}

// The real store behind the profile: a value written in one run is there in the next.
TEST(GameDataOnDisk, ProfileSurvivesReopen) {
    // No memory store is installed here, so the first write opens the settings file in the
    // temporary world.
    testing_support::TempWorld world;
    GameData::IncreaseDiamond(42);
    // A score with ten significant digits and a fraction, to show that the text form in the file
    // brings back the same double.
    GameData::SetHighScore(123456789.5);
    GameData::UnlockSkin("Ocean");
    platform::useSettings(nullptr);  // the next use opens the file again
    EXPECT_EQ(GameData::GetDiamond(), 42);
    EXPECT_EQ(GameData::GetHighScore(), 123456789.5);
    EXPECT_TRUE(GameData::IsSkinUnlocked("Ocean"));
    EXPECT_TRUE(GameData::IsNewUnlock("Ocean"));
}
