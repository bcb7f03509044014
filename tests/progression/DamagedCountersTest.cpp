// Stored counters out of any range play can reach read as damage: the game then does what it
// does for a fresh profile, through the same taps, and never indexes or adds past its tables.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/GameProcess.h"
#include "support/TempWorld.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GameProcess;

// A profile past the tutorial with `damage` stored, then the player's visit of the day:
// claim the day's reward, look at the records and the quests.
struct Visit {
    int status = -1;
    nlohmann::json dump;
    std::string day;  ///< the stored day count after the claim
    std::string err;
};

Visit visit(const fs::path& dir, const std::string& damage) {
    const std::vector<std::string> seed = {"--seed", "3"};
    auto setup = GameProcess::run(dir, "setting finishTutorial int 1\n" + damage + "quit\n", seed);
    EXPECT_EQ(setup.status, 0) << setup.err;
    auto r = GameProcess::run(dir,
                              "wait 1\ntap DailyReward/OnClaimClick\nwait 3\n"
                              "tap Home/RecordClicked\nwait 1\ndump\nget DailyRewardDay\nquit\n",
                              seed);
    Visit v;
    v.status = r.status;
    v.err = r.err;
    std::istringstream lines(r.out);
    for (std::string l; std::getline(lines, l);) {
        if (l.empty() || l[0] != '{') continue;
        auto j = nlohmann::json::parse(l);
        if (j.contains("board"))
            v.dump = j;
        else
            v.day = j["value"].dump();
    }
    return v;
}

TEST(DamagedCounters, ReadAsAFreshProfileReadsThem) {
    const fs::path root = testing_support::makeTempFolder();
    const Visit fresh = visit(root / "fresh", "");
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    ASSERT_GT(fresh.dump["diamonds"].get<int>(), 0) << "day one pays diamonds";
    ASSERT_EQ(fresh.day, "1");
    const std::vector<std::string> cases = {
        "setting DailyRewardDay int -1\n",
        "setting DailyRewardDay int -2147483648\n",
        "setting DailyRewardDay int 2147483647\n",
        "setting highNumberClassic text Infinity\n",
        "setting highNumberClassic text NaN\nsetting highscoreClassic text -Infinity\n",
        "setting DailyQuestProgress text 0,-5,false 1,0,false 2,0,false 3,0,false 5,0,false\n",
        "setting DailyQuestProgress text 0,2147483647,false 1,0,false 2,0,false 3,0,false "
        "5,0,false\n",
    };
    int i = 0;
    for (const std::string& damage : cases) {
        SCOPED_TRACE(damage);
        const Visit v = visit(root / std::to_string(i++), damage);
        ASSERT_EQ(v.status, 0) << v.err;
        EXPECT_EQ(v.dump["diamonds"], fresh.dump["diamonds"]);
        EXPECT_EQ(v.dump["popups"], fresh.dump["popups"]);
        EXPECT_EQ(v.dump["quests"], fresh.dump["quests"]);
        EXPECT_EQ(v.dump["dailyReward"], fresh.dump["dailyReward"]);
        EXPECT_EQ(v.day, "1");
    }
    fs::remove_all(root);
}

}  // namespace
