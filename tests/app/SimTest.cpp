// The balancing simulator: reproducible reports, and faults it must not miss.
#include <gtest/gtest.h>

#include <sstream>

#include "app/sim/Report.h"
#include "app/sim/Simulator.h"
#include "gameplay/Block.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"

namespace {

using app::sim::SimOptions;
using nlohmann::ordered_json;

SimOptions shortRun() {
    SimOptions o;
    o.games = 2;
    o.seed = 5;
    o.dataDir = ::testing::TempDir();
    return o;
}

/// The report without the wall-clock figures.
ordered_json reproducible(const SimOptions& o) {
    ordered_json r = app::sim::makeReport(o, app::sim::runSim(o));
    r.erase("speed");
    return r;
}

/// The report without what the two ways of running may differ in: speed and game time.
ordered_json withoutTime(ordered_json r) {
    r.erase("speed");
    r.erase("gameSeconds");
    r["length"].erase("gameSeconds");
    return r;
}

TEST(Sim, StepsWithoutFramesGiveTheReportOfEveryFrame) {
    // Both bots: the random one ends its games early, with the offers of a game over. Time
    // mode sinks the board on the clock, so its game time has to be the same too.
    for (Gamemode mode : {Gamemode::Classic, Gamemode::Time})
        for (app::sim::BotKind bot : {app::sim::BotKind::Greedy, app::sim::BotKind::Random}) {
            SCOPED_TRACE(std::string(app::sim::botName(bot)) +
                         (mode == Gamemode::Time ? " time" : " classic"));
            SimOptions o = shortRun();
            o.bot = bot;
            o.mode = mode;
            const ordered_json frameless = app::sim::makeReport(o, app::sim::runSim(o));
            o.frames = true;
            const ordered_json frames = app::sim::makeReport(o, app::sim::runSim(o));
            EXPECT_EQ(withoutTime(frameless), withoutTime(frames));
            EXPECT_EQ(frameless["ends"]["over"], 2);
            EXPECT_EQ(frameless["popups"]["opened"]["End"], 2) << frameless["popups"].dump();
            // The clock goes from one animation's end to the next in both: frames end on
            // them too, so the two clocks differ only by the slack each end is reached with.
            EXPECT_NEAR(frameless["gameSeconds"].get<double>(), frames["gameSeconds"].get<double>(),
                        1e-4 * frames["shots"].get<double>());
        }
}

TEST(Sim, SameReportTwiceAndWithMoreJobs) {
    SimOptions o = shortRun();
    ordered_json first = reproducible(o);
    EXPECT_EQ(first["games"], 2);
    EXPECT_GT(first["shots"].get<int>(), 2 * 20);
    EXPECT_EQ(first["ends"]["over"], 2);
    EXPECT_EQ(first["violations"]["count"], 0) << first["violations"].dump();
    EXPECT_EQ(reproducible(o), first);
    o.jobs = 2;
    EXPECT_EQ(reproducible(o), first);
}

TEST(Sim, RandomBotInTimeModeIsReproducibleToo) {
    SimOptions o = shortRun();
    o.mode = Gamemode::Time;
    o.bot = app::sim::BotKind::Random;
    o.think = 0.25f;
    ordered_json first = reproducible(o);
    EXPECT_EQ(first["violations"]["count"], 0) << first["violations"].dump();
    // The bot waits between shots, so a game lasts longer than its shots take.
    EXPECT_GT(first["gameSeconds"].get<double>(), 0.25 * first["shots"].get<double>());
    o.jobs = 2;
    EXPECT_EQ(reproducible(o), first);
}

TEST(Sim, BrokenBoardIsReportedWithGameAndShot) {
    SimOptions o = shortRun();
    o.games = 2;
    o.jobs = 2;
    o.afterShot = [](GameManager& gm, int game, int shot) {
        if (game != 1 || shot != 3) return;
        // Drop the top block of the first filled column far down: a gap and a block too deep.
        for (int c = 0; c < Constant::MAX_COLLUMN; ++c)
            if (!gm.play.board.at(c, 0).empty()) {
                gm.play.board.at(c, 9) = gm.play.board.take(c, 0);
                std::swap(gm.blocks[c][9], gm.blocks[c][0]);
                return;
            }
    };
    std::ostringstream out;
    EXPECT_EQ(app::sim::runAndReport(o, true, out), 1);
    ordered_json r = ordered_json::parse(out.str());
    ASSERT_EQ(r["violations"]["count"], 2) << r["violations"].dump();
    for (const auto& v : r["violations"]["list"]) {
        EXPECT_EQ(v["game"], 1);
        EXPECT_EQ(v["shot"], 3);
    }
    EXPECT_NE(r["violations"]["list"][0]["what"].get<std::string>().find("gap"), std::string::npos);
    EXPECT_NE(r["violations"]["list"][1]["what"].get<std::string>().find("below row 6"),
              std::string::npos);
    EXPECT_EQ(r["ends"]["broken"], 1);
    EXPECT_EQ(r["ends"]["over"], 1);
}

TEST(Sim, RangeRiseIsCountedAndItsPreviewAccepted) {
    SimOptions o = shortRun();
    o.games = 1;
    o.maxShots = 3;
    o.afterShot = [](GameManager& gm, int, int shot) {
        if (shot != 1) return;
        // 8192 | p      |       The greedy shot of p lands beside p and takes it; the 8192
        //      | 8192   |       below moves up beside the other one and they make 16384.
        for (int c = 0; c < Constant::MAX_COLLUMN; ++c)
            for (int r = 0; r < Constant::MAX_ROW; ++r) gm.ClearCell(c, r);
        const double p = gm.previewBlock->num;
        gm.SetCell(0, 0, 8192, false);
        gm.SetCell(1, 0, p, false);
        gm.SetCell(1, 1, 8192, false);
        // Nothing merges among them; the shot alone starts the chain, as the one it lands on.
        ASSERT_TRUE(gm.play.board.candidates().empty());
        gm.play.highestNum = 8192;
    };
    ordered_json r = app::sim::makeReport(o, app::sim::runSim(o));
    EXPECT_EQ(r["violations"]["count"], 0) << r["violations"].dump();
    EXPECT_EQ(r["rangeRises"], 1);
    EXPECT_EQ(r["highestNumber"]["16384"], 1) << r["highestNumber"].dump();
    // A new highest number asks for praise: the compliment, or now and then the rating first.
    EXPECT_EQ(r["popups"]["requested"].value("Compliment", 0) +
                  r["popups"]["requested"].value("RateUs", 0),
              1)
        << r["popups"].dump();
    EXPECT_EQ(r["ends"]["capped"], 1) << r.dump();
}

}  // namespace
