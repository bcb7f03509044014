// What a move causes beyond the board itself: analytics milestones, stored records, haptic
// taps, daily-quest progress, the popups asked for after the move and the rules that choose
// them, the best score, leaderboard posts, idle detection and the session count. Every move is
// played through the pointer, as a player fires.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "PlayFixture.h"
#include "engine/Random.h"

namespace {

using Strings = std::vector<std::string>;

/// A move whose one merge makes `v`: a block of v/2 in column 0 and a shot of v/2 under it.
std::string mergeTo(double v) {
    // The half is found by exponent: for 2048, ilogb gives 11, so h is pow2(10) and two blocks of
    // 1024 meet. A value that is no power of two would be rounded down first: 3000 would also
    // build blocks of 1024 and make 2048.
    std::string h = pow2(std::ilogb(v) - 1);
    return "cell 0 0 " + h + "\npreview " + h + "\nshoot 0";
}

/// As `mergeTo`, with the block `highest` apart in column 4 (it sets the highest number).
std::string mergeBeside(double highest, double v) {
    // Column 4 lies away from column 0, so this block takes no part in the merge. With
    // mergeBeside(2048, 2048) the two 1024 blocks make a number that equals the highest one
    // without raising it.
    return "cell 4 0 " + pow2(std::ilogb(highest)) + "\n" + mergeTo(v);
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterized case, so
// "1024 first" becomes "1024_first". Names within one suite must still differ after this
// replacement, or registration fails.
std::string testName(std::string n) {
    // The cast to unsigned char is needed because isalnum is undefined for negative char values.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// Serves as the name generator of the instantiations below; P is the case struct, which has to
// carry a `name`.
template <class P>
std::string caseName(const ::testing::TestParamInfo<P>& info) {
    return testName(info.param.name);
}

/// Cases print as their names.
template <class P>
requires requires(const P& p) {
    p.name;
}
// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. The
// constraint limits it to types with a `name`, so other values keep their usual printing.
void PrintTo(const P& c, std::ostream* os) {
    *os << c.name;
}

/// The first seeds whose generator's first draw is above one half and not above it.
/// Seeds of the rules' generator whose rating draw is above half and at most half: a landing
/// draws the number after the waiting one first, then the step draws the rating's chance.
std::pair<uint64_t, uint64_t> seedsAboveAndBelowHalf() {
    uint64_t above = 0, below = 0;
    for (uint64_t s = 1; !above || !below; ++s) {
        engine::Random r(s);
        r.value();
        float v = r.value();
        if (v > 0.5f && !above) above = s;
        if (v <= 0.5f && !below) below = s;
    }
    return {above, below};
}

// ---------------------------------------------------------------- merge milestones

struct MilestoneCase {
    const char* name;
    std::string preset;
    // The number the move makes; it must be a power of two, as `mergeTo` requires.
    double merged;
    Strings events;  // the milestone events of the move, in order
    std::string key;
    // Expected text from `get` after the move; "null" stands for a key that was not stored.
    std::string stored;
};

class Milestones : public ::testing::TestWithParam<MilestoneCase> {};

// The preset puts a counter just short of the step under test. With merge1024 at 2, the move
// raises it to 3 and must report ua_merge_1024_3; with it at 5, the counter still goes to 6 but no
// event follows.
TEST_P(Milestones, AMergeReportsItsMilestonesOnceAndStoresThem) {
    const MilestoneCase& c = GetParam();
    Play p(c.preset);
    p.run(mergeTo(c.merged));
    Seen seen = p.look();
    Strings milestones;
    // Keeps just the events that start with one of the three milestone prefixes; rfind with
    // position 0 tests the start of the string. Other events of the move are ignored, while the
    // order of the kept ones is part of the check.
    for (auto& e : seen.events)
        if (e.rfind("ua_match", 0) == 0 || e.rfind("ua_merge_", 0) == 0 ||
            e.rfind("ua_score_", 0) == 0)
            milestones.push_back(e);
    EXPECT_EQ(milestones, c.events);
    EXPECT_EQ(p.get(c.key), c.stored);
}

// The score events follow from the size of the merge: 16384 passes 15000, 32768 also passes 25000,
// and 65536 passes 35000 as well. A stored highscore or match flag of 1 silences its own event
// only, so "16K again" still reports ua_score_15000, and the 256K case presets all three score
// flags to expect an empty list.
INSTANTIATE_TEST_SUITE_P(
    Play, Milestones,
    ::testing::Values(
        MilestoneCase{"1024 first", "", 1024, {}, "merge1024", "1"},
        MilestoneCase{
            "1024 third", "setting merge1024 int 2", 1024, {"ua_merge_1024_3"}, "merge1024", "3"},
        MilestoneCase{"1024 sixth", "setting merge1024 int 5", 1024, {}, "merge1024", "6"},
        MilestoneCase{"2048 first", "", 2048, {"ua_merge_2048_1"}, "merge2048", "1"},
        MilestoneCase{
            "2048 sixth", "setting merge2048 int 5", 2048, {"ua_merge_2048_6"}, "merge2048", "6"},
        MilestoneCase{"2048 seventh", "setting merge2048 int 6", 2048, {}, "merge2048", "7"},
        MilestoneCase{"4K", "", 4096, {"ua_match4k"}, "match4k", "1"},
        MilestoneCase{"8K", "", 8192, {"ua_match8k"}, "match8k", "1"},
        MilestoneCase{"16K", "", 16384, {"ua_match16k", "ua_score_15000"}, "match16k", "1"},
        MilestoneCase{
            "16K again", "setting match16k int 1", 16384, {"ua_score_15000"}, "match16k", "1"},
        MilestoneCase{
            "32K", "", 32768, {"ua_match32k", "ua_score_15000", "ua_score_25000"}, "match32k", "1"},
        MilestoneCase{"64K",
                      "",
                      65536,
                      {"ua_match64k", "ua_score_15000", "ua_score_25000", "ua_score_35000"},
                      "match64k",
                      "1"},
        MilestoneCase{"128K",
                      "setting highscore15000 int 1",
                      131072,
                      {"ua_match128k", "ua_score_25000", "ua_score_35000"},
                      "match128k",
                      "1"},
        MilestoneCase{"256K has no match event",
                      "setting highscore15000 int 1\nsetting highscore25000 int 1\n"
                      "setting highscore35000 int 1",
                      262144,
                      {},
                      "match128k",
                      "null"}),
    caseName<MilestoneCase>);

// ---------------------------------------------------------------- big-block records

struct RecordCase {
    const char* name;
    std::string preset;
    std::string move;
    // The key is the merged number itself, with "-1" for the infinite block. A value of "null"
    // demands that nothing was recorded under that key.
    std::vector<std::pair<std::string, std::string>> stored;  // key, `get` value
};

class Records : public ::testing::TestWithParam<RecordCase> {};

// Runs a single move on the preset and reads back each listed key, so a case can check both what
// was counted and what must stay absent.
TEST_P(Records, EveryMergeFrom1024UpCountsOnceUnderItsNumber) {
    const RecordCase& c = GetParam();
    Play p(c.preset);
    p.run(c.move);
    for (auto& [key, value] : c.stored) EXPECT_EQ(p.get(key), value) << key;
}

// In the chain case the shot of 1024 joins the 1024 in column 1 to make 2048, which then joins the
// 2048 in column 0 to make 4096. Both results count once, while 1024, which was only used up,
// stays "null". Two infinite blocks that meet leave "-1" untouched, unlike finite blocks that
// become infinite.
INSTANTIATE_TEST_SUITE_P(
    Play, Records,
    ::testing::Values(RecordCase{"512 is no record", "", mergeTo(512), {{"512", "null"}}},
                      RecordCase{"1024 is the first record", "", mergeTo(1024), {{"1024", "1"}}},
                      RecordCase{
                          "counts add up", "setting 2048 int 3", mergeTo(2048), {{"2048", "4"}}},
                      RecordCase{"each cycle of a chain counts",
                                 "",
                                 "cell 0 0 2048\ncell 1 0 1024\npreview 1024\nshoot 1",
                                 {{"1024", "null"}, {"2048", "1"}, {"4096", "1"}}},
                      RecordCase{"a new infinite block counts once",
                                 "",
                                 "cell 0 0 " + pow2(307) + "\ncell 2 0 " + pow2(307) +
                                     "\npreview " + pow2(307) + "\nshoot 1",
                                 {{"-1", "1"}}},
                      RecordCase{"infinite with infinite is no new record",
                                 "",
                                 "cell 0 0 inf\npreview inf\nshoot 0",
                                 {{"-1", "null"}}}),
    caseName<RecordCase>);

// ---------------------------------------------------------------- the infinite block

TEST(PlayEffects, ANewInfiniteBlockIsReportedEveryTimeAndCelebratedOncePerGame) {
    // One Play is kept for both moves because the celebration is limited per game; a fresh one for
    // the second move would celebrate again.
    Play p;
    const std::string big = pow2(307);
    // The shot lands in column 1 between two equal blocks, so three blocks of 2^307 merge at once.
    // The result is 2^309, four times one of them, which is the highest number expected below.
    p.run("cell 0 0 " + big + "\ncell 2 0 " + big + "\npreview " + big + "\nshoot 1\nwait 1");
    Seen seen = p.look();
    EXPECT_EQ(seen.eventsStartingWith("INFINITY"), Strings{"INFINITY"});
    EXPECT_TRUE(seen.sound("Big Bonus"));
    EXPECT_TRUE(seen.sound("ConfettiCannons"));
    EXPECT_EQ(seen.state["highestNum"].get<double>(), std::ldexp(1.0, 309));
    EXPECT_EQ(seen.state["state"], "Remove");  // the range rose to its top
    EXPECT_EQ(p.quests->newNumbers, 1);

    // The achievement popup closes; a second infinite block in the same game is reported
    // but not celebrated again.
    p.inWorld([] { GameManager::instance().RemoveBlockAfterAchievement(); });
    // Settling comes first so that the board has finished reacting to the closed popup before new
    // blocks are placed. This merge again joins three blocks, now around column 3.
    p.run("settle\ncell 2 0 " + big + "\ncell 4 0 " + big + "\npreview " + big +
          "\nshoot 3\nwait 1");
    // The list must hold one INFINITY, not two: a look covers what happened since the previous
    // look, so the first move's event is not seen again.
    seen = p.look();
    EXPECT_EQ(seen.eventsStartingWith("INFINITY"), Strings{"INFINITY"});
    EXPECT_FALSE(seen.sound("Big Bonus"));
    EXPECT_EQ(p.quests->newNumbers, 1);  // the highest number was infinite already
}

// Guards the difference between making an infinite block and joining two that exist already. The
// join still counts as a merge for the quests, but brings no new number and no celebration.
TEST(PlayEffects, InfiniteBlocksThatMeetReportInfXInfAndNoNewInfinity) {
    Play p;
    p.run("cell 0 0 inf\npreview inf\nshoot 0\nwait 1");
    Seen seen = p.look();
    EXPECT_TRUE(seen.event("infXInf"));
    EXPECT_FALSE(seen.event("INFINITY"));
    EXPECT_FALSE(seen.sound("Big Bonus"));
    EXPECT_EQ(p.quests->newNumbers, 0);
    EXPECT_EQ(p.quests->merges, 1);
}

// ---------------------------------------------------------------- taps and quest progress

struct TapCase {
    const char* name;
    std::string preset;
    std::string move;
    // Haptic taps expected from the move alone; merges are held apart because the two can differ,
    // as with vibration off or a shot onto a diamond.
    int taps;
    int merges;
};

class Taps : public ::testing::TestWithParam<TapCase> {};

TEST_P(Taps, EveryMergeTapsOnceAndCountsForTheDailyQuests) {
    const TapCase& c = GetParam();
    Play p(c.preset);
    // The tap counter is read before the move and subtracted afterwards, so taps from setting up
    // the game cannot change the result.
    int before = p.taps();
    // The extra half second gives taps that come after the move's start time to arrive before they
    // are counted.
    p.run(c.move + "\nwait 0.5");
    EXPECT_EQ(p.taps() - before, c.taps);
    EXPECT_EQ(p.quests->merges, c.merges);
}

// A merge counts per cycle, not per block. Three blocks of 8 joining at once give one tap and one
// merge, while 4 with 4 making 8, and that 8 joining its neighbour, gives two of each. Turning
// vibration off removes the taps but leaves quest progress at 1, and a diamond taps without
// counting as a merge.
INSTANTIATE_TEST_SUITE_P(
    Play, Taps,
    ::testing::Values(
        TapCase{"no merge", "", "preview 4\nshoot 0", 0, 0},
        TapCase{"one merge", "", mergeTo(8), 1, 1},
        TapCase{"three blocks are one merge", "", "cell 0 0 8\ncell 2 0 8\npreview 8\nshoot 1", 1,
                1},
        TapCase{"a chain of two cycles", "", "cell 0 0 8\ncell 1 0 4\npreview 4\nshoot 1", 2, 2},
        TapCase{"vibration off", "setting vibrate int 0", mergeTo(8), 0, 1},
        TapCase{"a shot onto a diamond", "", "cell 0 0 diamond\npreview 8\nshoot 0", 1, 0},
        TapCase{"a diamond with vibration off", "setting vibrate int 0",
                "cell 0 0 diamond\npreview 8\nshoot 0", 0, 0},
        TapCase{"infinite with infinite", "", "cell 0 0 inf\npreview inf\nshoot 0", 1, 1}),
    caseName<TapCase>);

// ---------------------------------------------------------------- popups after the move

struct AdBreakCase {
    const char* name;
    // The two answers the fake screens give; either one being false is enough to hold the ad break
    // back.
    bool canShowInter, canShowAdBreak;
    std::string move;
    int adBreaks;
    Strings popups;
};

class AdBreaks : public ::testing::TestWithParam<AdBreakCase> {};

// Checks the ad break count together with the popups asked for, because a popup due after the same
// move takes the place of the ad break.
TEST_P(AdBreaks, AreOfferedOnlyAfterABigMergeWhenTheScreensAllowAndNothingElseIsDue) {
    const AdBreakCase& c = GetParam();
    Play p;
    p.screens->canShowInter = c.canShowInter;
    p.screens->canShowAdBreak = c.canShowAdBreak;
    p.run(c.move);
    EXPECT_EQ(p.screens->adBreaks, c.adBreaks);
    EXPECT_EQ(p.screens->asked, c.popups);
}

// 1024 is the merge that earns the permission without triggering a popup here. At 2048 the
// compliment, or the double chance when the highest number is already 2048, is due first and the
// count stays 0.
INSTANTIATE_TEST_SUITE_P(
    Play, AdBreaks,
    ::testing::Values(
        AdBreakCase{"no big merge yet", true, true, mergeTo(512), 0, {}},
        AdBreakCase{"after the first merge to 1024", true, true, mergeTo(1024), 1, {}},
        AdBreakCase{"no interstitial ready", false, true, mergeTo(1024), 0, {}},
        AdBreakCase{"the screens hold it back", true, false, mergeTo(1024), 0, {}},
        AdBreakCase{"a compliment comes first", true, true, mergeTo(2048), 0, {"Compliment"}},
        AdBreakCase{"a double chance comes first",
                    true,
                    true,
                    mergeBeside(2048, 2048),
                    0,
                    {"DoubleChance"}}),
    caseName<AdBreakCase>);

// The permission is a flag kept in the game's play state: a merge to 1024 sets it, later moves
// reuse it, and a new game clears it. The fake screens stay willing throughout, so the flag alone
// decides.
TEST(PlayEffects, TheAdBreakPermissionLastsForTheGameAndEndsWithIt) {
    Play p;
    p.screens->canShowInter = p.screens->canShowAdBreak = true;
    p.run(mergeTo(1024));
    EXPECT_TRUE(p.game().play.canShowAdbreak);
    p.run("preview 2\nshoot 3");  // merges nothing, still offers one
    // The counter runs on: one offer from the merge and one from the plain shot. After the new
    // game it must still be 2, which shows that the same kind of shot no longer earns an offer.
    EXPECT_EQ(p.screens->adBreaks, 2);
    p.newGame();
    p.run("preview 2\nshoot 3");
    EXPECT_FALSE(p.game().play.canShowAdbreak);
    EXPECT_EQ(p.screens->adBreaks, 2);
}

struct ComplimentCase {
    const char* name;
    // Replaces the remote value for the smallest new highest number that earns a compliment; the
    // comparison includes the threshold itself.
    int threshold;
    std::string move;
    Strings popups;
    std::vector<double> highNums;  // reported to the event log
};

class Compliments : public ::testing::TestWithParam<ComplimentCase> {};

// Both conditions must hold: the merge exceeds the previous highest number and reaches the
// threshold. With 8192 on the board, a merge to 4096 passes the threshold of 2048 but earns
// nothing. The event log must name exactly the numbers that were complimented.
TEST_P(Compliments, FollowANewHighestNumberAtOrAboveTheThreshold) {
    const ComplimentCase& c = GetParam();
    Play p;
    p.remote().numberToShowCompliment = c.threshold;
    // A maximum of 0 lies below any merged number, so the window is empty. Otherwise the case with
    // 2048 beside a merge to 2048 would ask for the double chance and its popup list would not be
    // empty.
    p.remote().doubleMax = 0;  // keep the double chance out of these moves
    p.run(c.move);
    EXPECT_EQ(p.screens->asked, c.popups);
    EXPECT_EQ(p.log->highNums, c.highNums);
}

INSTANTIATE_TEST_SUITE_P(
    Play, Compliments,
    ::testing::Values(
        ComplimentCase{"below the threshold", 2048, mergeTo(1024), {}, {}},
        ComplimentCase{"at the threshold", 2048, mergeTo(2048), {"Compliment"}, {2048}},
        ComplimentCase{"above the threshold", 2048, mergeTo(8192), {"Compliment"}, {8192}},
        ComplimentCase{"not a new highest number", 2048, mergeBeside(2048, 2048), {}, {}},
        ComplimentCase{"below the highest number", 2048, mergeBeside(8192, 4096), {}, {}},
        ComplimentCase{"a raised threshold", 4096, mergeTo(2048), {}, {}},
        ComplimentCase{"at a raised threshold", 4096, mergeTo(4096), {"Compliment"}, {4096}},
        ComplimentCase{"a lowered threshold", 512, mergeTo(512), {"Compliment"}, {512}}),
    caseName<ComplimentCase>);

struct DoubleChanceCase {
    const char* name;
    double doubleMax;  // 0 before the remote fetch
    bool rewardedVideo;
    std::string move;
    bool offered;
};

class DoubleChance : public ::testing::TestWithParam<DoubleChanceCase> {};

// The offer needs three things at once: the merged number equals the highest on the board, it lies
// between doubleMin and doubleMax with both ends included, and a rewarded video is available. Each
// refused case breaks one of them.
TEST_P(DoubleChance, IsOfferedWhenAMergeEqualsTheHighestNumberInsideTheWindow) {
    const DoubleChanceCase& c = GetParam();
    Play p;
    p.remote().doubleMin = 1024;
    p.remote().doubleMax = c.doubleMax;
    p.ads->rewardedVideo = c.rewardedVideo;
    p.run(c.move);
    EXPECT_EQ(p.screens->asked, c.offered ? Strings{"DoubleChance"} : Strings{});
}

// Far above the numbers merged in these cases, so that the upper bound plays no part unless a case
// sets its own, such as 4096.
const double kFetchedMax = std::ldexp(1.0, 307);

INSTANTIATE_TEST_SUITE_P(
    Play, DoubleChance,
    ::testing::Values(
        DoubleChanceCase{"equal to the highest", kFetchedMax, true, mergeBeside(2048, 2048), true},
        DoubleChanceCase{"at the lower bound", kFetchedMax, true, mergeBeside(1024, 1024), true},
        DoubleChanceCase{"below the lower bound", kFetchedMax, true, mergeBeside(512, 512), false},
        DoubleChanceCase{"at the upper bound", 4096, true, mergeBeside(4096, 4096), true},
        DoubleChanceCase{"above the upper bound", 4096, true, mergeBeside(8192, 8192), false},
        DoubleChanceCase{"below the highest", kFetchedMax, true, mergeBeside(4096, 2048), false},
        DoubleChanceCase{"before the remote fetch", 0, true, mergeBeside(2048, 2048), false},
        DoubleChanceCase{"no rewarded video to watch", kFetchedMax, false, mergeBeside(2048, 2048),
                         false}),
    caseName<DoubleChanceCase>);

struct RatingCase {
    const char* name;
    bool canShowRating;
    // Picks which of the two seeds is used, and so fixes the outcome of a choice that is otherwise
    // random.
    bool drawAboveHalf;
    Strings popups;
    // Rises to 1 only in the case where the rating popup was asked for; the compliment alone
    // leaves it at 0.
    int ratingResets;
};

class RatingChoice : public ::testing::TestWithParam<RatingCase> {};

TEST_P(RatingChoice, TakesHalfOfTheComplimentsByTheRulesGenerator) {
    const RatingCase& c = GetParam();
    auto [above, below] = seedsAboveAndBelowHalf();
    Play p;
    p.screens->canShowRating = c.canShowRating;
    p.run("cell 0 0 1024\npreview 1024");
    p.reseed(c.drawAboveHalf ? above : below);  // the choice is the step's own draw
    p.fireAndLand(0);
    p.run("settle");
    // With no rating popup yet, its close comes at once and the compliment follows.
    EXPECT_EQ(p.screens->asked, c.popups);
    EXPECT_EQ(p.screens->ratingResets, c.ratingResets);
}

INSTANTIATE_TEST_SUITE_P(
    Play, RatingChoice,
    ::testing::Values(RatingCase{"draw above half", true, true, {"RateUs", "Compliment"}, 1},
                      RatingCase{"draw at most half", true, false, {"Compliment"}, 0},
                      RatingCase{"rating not allowed", false, true, {"Compliment"}, 0}),
    caseName<RatingCase>);

TEST(PlayEffects, ARatingRequestWaitsForItsPopupAndLeadsToTheCompliment) {
    auto [above, below] = seedsAboveAndBelowHalf();
    (void)below;
    Play p;
    p.screens->canShowRating = true;
    p.screens->popupsOpen = true;
    p.run("cell 0 0 1024\npreview 1024");
    p.reseed(above);
    p.fireAndLand(0);
    p.run("settle");
    EXPECT_EQ(p.screens->asked, Strings{"RateUs"});
    // The compliment is asked for only once the rating popup closes.
    p.run("wait 2");
    EXPECT_EQ(p.screens->asked, Strings{"RateUs"});
    p.inWorld([] { GameManager::instance().PrepareOnReturnToGame(true); });
    p.run("settle");
    EXPECT_EQ(p.screens->asked, (Strings{"RateUs", "Compliment"}));
}

// ---------------------------------------------------------------- the best score

struct BestCase {
    const char* name;
    // Kept as text because the setting is stored as a string, not as an int.
    std::string best;  // stored before the game starts
    double merged;
    // Number of times the bar must be told that the best was beaten.
    int beats;
    bool confetti;
};

class BestScore : public ::testing::TestWithParam<BestCase> {};

TEST_P(BestScore, IsCelebratedOnceTheCountedScoreReachesIt) {
    const BestCase& c = GetParam();
    Play p("setting highscoreClassic text " + c.best);
    // The shown score counts up over time, so the wait lets it reach its final value before the
    // bar and the sounds are read.
    p.run(mergeTo(c.merged) + "\nwait 1.5");
    Seen seen = p.look();
    // The count constructor builds the expected calls: beats of 1 gives one entry holding false,
    // and 0 gives an empty list.
    EXPECT_EQ(p.bar->beatTheBest, std::vector<bool>(c.beats, false));
    EXPECT_EQ(seen.sound("ConfettiCannons"), c.confetti);
    // A fatal check, because calling back() on an empty list is undefined.
    ASSERT_FALSE(p.bar->scoreTexts.empty());
    // The cast drops the fraction digits: to_string of the double would give "16.000000" instead
    // of "16".
    EXPECT_EQ(p.bar->scoreTexts.back(), std::to_string(static_cast<int>(c.merged)));
}

// Equality is enough: a best of 16 is celebrated by a score of 16.
INSTANTIATE_TEST_SUITE_P(Play, BestScore,
                         ::testing::Values(BestCase{"beaten", "10", 16, 1, true},
                                           BestCase{"reached", "16", 16, 1, true},
                                           BestCase{"not reached", "100", 16, 0, false}),
                         caseName<BestCase>);

TEST(PlayEffects, TheBestScoreIsCelebratedOncePerGame) {
    Play p("setting highscoreClassic text 10");
    // The first merge already passes the best of 10. The second makes 64 in column 2 and raises
    // the score further, and must add no second entry.
    p.run(mergeTo(16) + "\nwait 1.5\n" + "cell 2 0 32\npreview 32\nshoot 2\nwait 1.5");
    EXPECT_EQ(p.bar->beatTheBest, std::vector<bool>{false});
}

// ---------------------------------------------------------------- leaderboards

struct PostCase {
    const char* name;
    std::string preset;
    std::string before;  // played before the posts are counted
    std::string move;
    std::vector<FakeLeaderboard::Post> posts;
    // The best score is stored as text, so `get` returns it with quotes, as in "\"2048\"", while
    // int settings such as counters come back bare.
    std::string bestKey, best;
};

class LeaderboardPosts : public ::testing::TestWithParam<PostCase> {};

// Recording and posting are checked separately: without the sign-in setting the best is still
// stored, but the list of posts stays empty.
TEST_P(LeaderboardPosts, RecordTheBestAndPostItWhileSignedIn) {
    const PostCase& c = GetParam();
    Play p(c.preset);
    p.run(c.before);
    // Drops posts made while the starting position was played, such as by a mode change, so that
    // only those of the move under test are compared.
    p.leaderboard->posts.clear();
    p.run(c.move);
    EXPECT_EQ(p.leaderboard->posts, c.posts);
    EXPECT_EQ(p.get(c.bestKey), c.best);
}

const std::string kSignedIn = "setting isLoginLB int 1";

INSTANTIATE_TEST_SUITE_P(
    Play, LeaderboardPosts,
    ::testing::Values(PostCase{"before the compliment",
                               kSignedIn,
                               "",
                               mergeTo(2048),
                               {{0, 2048, 2048}},
                               "highscoreClassic",
                               "\"2048\""},
                      // The local boards sign the player in at start; a failed sign-in leaves this.
                      PostCase{"not signed in",
                               "",
                               "setting isLoginLB int 0",
                               mergeTo(2048),
                               {},
                               "highscoreClassic",
                               "\"2048\""},
                      PostCase{"a move with no popup posts nothing",
                               kSignedIn,
                               "",
                               mergeTo(8),
                               {},
                               "highscoreClassic",
                               "null"},
                      PostCase{"sent to the background",
                               kSignedIn,
                               mergeTo(8),
                               "background",
                               {{0, 8, 8}},
                               "highscoreClassic",
                               "\"8\""},
                      PostCase{"sent to the background with no score",
                               kSignedIn,
                               "",
                               "background",
                               {},
                               "highscoreClassic",
                               "null"},
                      PostCase{"in Time mode",
                               kSignedIn,
                               "mode time\ntaptoplay\nwait 0.3",
                               mergeTo(2048),
                               {{1, 2048, 2048}},
                               "highscoreTime",
                               "\"2048\""},
                      PostCase{"leaving a mode",
                               kSignedIn,
                               mergeTo(8),
                               "mode time",
                               {{0, 8, 8}},
                               "highscoreClassic",
                               "\"8\""}),
    caseName<PostCase>);

// ---------------------------------------------------------------- idle detection

TEST(PlayEffects, APlayerIsIdleAfterAMinuteWithoutAMoveUntilHalfAMinuteOfPlay) {
    Play p;
    p.run("preview 2\nshoot 0");
    // The steps share one running clock, so their order matters and a changed wait shifts the
    // later rows. The last two rows show that waking restarts the idle minute: the player is still
    // awake 58 s after it, though about 88 s have passed since the last shot.
    const std::vector<std::pair<std::string, bool>> steps = {
        {"wait 58", false},
        {"wait 2", true},  // 59 s without a settled move
        {"preview 4\nshoot 1", true},
        {"wait 28", true},
        {"wait 2", false},  // 29 s of activity since the move
        {"wait 58", false},
        {"wait 2", true},
    };
    for (auto& [script, idle] : steps) {
        p.run(script);
        EXPECT_EQ(p.idle(), idle) << "after: " << script;
    }
    p.newGame();
    EXPECT_FALSE(p.idle()) << "a new game starts awake";
    p.run("background\nforeground");
    EXPECT_TRUE(p.idle()) << "a return from the background starts idle";
}

TEST(PlayEffects, TheIdleClockStandsStillWhileAPopupShows) {
    Play p;
    p.run("preview 2\nshoot 0");
    p.setPause(true);
    // Longer than the idle minute, so a clock that kept running behind the popup would fail the
    // next check. After the pause ends, another 60 s are enough to turn idle.
    p.run("wait 70");
    EXPECT_FALSE(p.idle());
    p.setPause(false);
    p.run("wait 60");
    EXPECT_TRUE(p.idle());
}

// ---------------------------------------------------------------- sessions

TEST(PlayEffects, EveryReturnFromTheBackgroundIsANewSession) {
    Play p;
    p.run("background\nforeground");
    EXPECT_EQ(p.get("session"), "1");
    p.run("background\nforeground");
    EXPECT_EQ(p.get("session"), "2");
    EXPECT_EQ(p.log->sessions, (std::vector<int>{1, 2}));
}

struct SessionCase {
    const char* name;
    bool canShowRating;
    double merged;
    // "null" means that the first return was not counted, "1" that it was.
    std::string firstReturn;  // the stored session count after the first return
};

class Sessions : public ::testing::TestWithParam<SessionCase> {};

TEST_P(Sessions, TheReturnFromTheRatingPromptIsNoNewSession) {
    const SessionCase& c = GetParam();
    auto [above, below] = seedsAboveAndBelowHalf();
    (void)below;
    Play p;
    p.screens->canShowRating = c.canShowRating;
    std::string h = pow2(std::ilogb(c.merged) - 1);
    p.run("cell 0 0 " + h + "\npreview " + h);
    p.reseed(above);
    p.fireAndLand(0);
    p.run("settle\nbackground\nforeground");
    EXPECT_EQ(p.get("session"), c.firstReturn);
    p.run("background\nforeground");  // the one after it counts either way
    EXPECT_EQ(p.get("session"), c.firstReturn == "1" ? "2" : "1");
}

// The move to 16384 raises the range, and there the first return counts even though a rating is
// allowed. The 2048 cases differ only in canShowRating, so they isolate the effect of the prompt.
INSTANTIATE_TEST_SUITE_P(Play, Sessions,
                         ::testing::Values(SessionCase{"rating during play", true, 2048, "null"},
                                           SessionCase{"compliment during play", false, 2048, "1"},
                                           // A range rise keeps the flag as it was.
                                           SessionCase{"rating at a range rise", true, 16384, "1"}),
                         caseName<SessionCase>);

}  // namespace
