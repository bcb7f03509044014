// The game against the real leaderboard service (its own redis-server, on loopback), as a
// player meets it: signed in at start, a finished game's score on the board and its rank in
// the leaderboard view and the records; a service that is away at start is signed in to when
// the player opens the board after it came back.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "framework/GameConfig.h"
#include "gameplay/BoardFixture.h"
#include "screens/StateManager.h"
#include "screens/StateRecord.h"
#include "server/ServiceFixture.h"
#include "social/LeaderboardService.h"
#include "social/StateLeaderboard.h"

namespace {

using server_testing::ServiceFixture;

// A player with a best of 2048 or more is offered a bigger first block; this takes the
// ordinary start.
const std::string kPlayOnFromTheBest = "tap Game/StartClicked\nwait 0.5\ntaptoplay";

class LiveLeaderboard : public ServiceFixture {
  protected:
    /// The service as `make server` runs it: the default submission limits.
    static leaderboard::ServerOptions asShipped(int port = 0) {
        leaderboard::ServerOptions o;
        o.port = port;
        o.threads = 4;
        return o;
    }

    /// The shipped configuration pointed at 127.0.0.1:`port`.
    std::string configFor(int port) {
        std::ifstream in(GameConfig::defaultFile());
        auto config = nlohmann::json::parse(in);
        config["leaderboard"]["server"] = "http://127.0.0.1:" + std::to_string(port);
        const auto file = folder_ / ("zorbly-" + std::to_string(port) + ".json");
        std::ofstream(file) << config.dump(2);
        return file.string();
    }

    static std::string playerId(Board& g) {
        return g.inWorld([] { return social::LeaderboardService::PlayerId(); });
    }
    static social::StateLeaderboard& view(Board& g) {
        return *g.inWorld([] {
            return static_cast<social::StateLeaderboard*>(
                StateManager::instance()->FindPopup(social::StateLeaderboard::kName));
        });
    }
    static std::pair<std::string, std::string> recordRanks(Board& g) {
        return g.inWorld([] {
            auto* r = static_cast<StateRecord*>(StateManager::instance()->FindPopup("Record"));
            return std::pair{r->txtRankClassic->text, r->txtRankChallenge->text};
        });
    }
    /// Lose the game in play: a merge for a score, then the last free cell of a full board,
    /// both by touching the board, and no to the continue offer.
    static void playToTheEnd(Board& g) {
        g.run("cell 0 0 2\npreview 2\n" + tapCell(g, 0, 1) + "\nsettle");
        g.run(oneCellFromLost() + "preview 4096\n" + tapCell(g, 4, 6) + "\nsettle\nwait 0.5");
        ASSERT_EQ(g.topPopup(), "Continue");
        g.waitForInput();
        g.run("tap Continue/OnNothanksClicked\nwait 2");
        ASSERT_EQ(g.topPopup(), "End");
        g.waitForInput();
    }
};

TEST_F(LiveLeaderboard, AFinishedGameReachesTheBoardAndItsRankShows) {
    auto* service = startServer(asShipped());
    ASSERT_TRUE(client(service).submit("classic-score", "rival-1", 1000000).ok());
    const std::string config = configFor(service->port());
    const auto dir = folder_ / "player";
    std::string me;
    {
        Board g(7, true, dir.string(), "", true, config);
        EXPECT_EQ(g.get("isLoginLB"), "1") << "signed in at start";
        me = playerId(g);
        playToTheEnd(g);
        const int score = g.dump()["score"].get<int>();
        ASSERT_GT(score, 0);
        auto mine = client(service).player("classic-score", me);
        ASSERT_TRUE(mine.ok()) << mine.status << " " << mine.error;
        EXPECT_EQ(mine.value->score, score);
        EXPECT_EQ(mine.value->rank, 2);
        auto number = client(service).player("classic-number", me);
        ASSERT_TRUE(number.ok()) << number.status << " " << number.error;
        EXPECT_EQ(number.value->score, 4096);

        g.run("tap End/OnLeaderBoardClicked\nwait 0.5");
        ASSERT_EQ(g.topPopup(), "Leaderboard");
        auto& board = view(g);
        EXPECT_EQ(board.RankText(), "Your rank: #2");
        const std::string rival = social::FriendlyName("rival-1");
        EXPECT_EQ(board.RowTexts(),
                  (std::vector<std::string>{"#1   " + rival + "   1,000,000",
                                            "#2   You   " + std::to_string(score)}));
        EXPECT_EQ(board.StatusText(), "");
        EXPECT_TRUE(board.Rows()[1].mine);
        EXPECT_FALSE(board.Rows()[1].pinned) << "the player's row is in the top";
    }
    // The next start signs in again and the records show the rank.
    Board again(8, false, dir.string(), "", true, config);
    EXPECT_EQ(playerId(again), me);
    again.run(kPlayOnFromTheBest);
    again.run("tap GameBar/OnPauseClicked\nwait 0.5\ntap Pause/OnRecordClicked\nwait 0.5");
    ASSERT_EQ(again.topPopup(), "Record");
    EXPECT_EQ(recordRanks(again),
              (std::pair<std::string, std::string>{"#2<sup>nd</sup>", "<size=70%>No rank yet"}));
}

// Twelve players above: the top ten show with their names and medals, the player's row is
// pinned under them with its rank.
TEST_F(LiveLeaderboard, APlayerBelowTheTopIsPinnedUnderItWithTheirRank) {
    auto* service = startServer(asShipped());
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(
            client(service).submit("classic-score", "rival-" + std::to_string(i), 1000 * i).ok());
    Board g(7, true, "", "", true, configFor(service->port()));
    playToTheEnd(g);
    g.run("tap End/OnLeaderBoardClicked\nwait 0.5");
    ASSERT_EQ(g.topPopup(), "Leaderboard");
    auto& board = view(g);
    const auto& rows = board.Rows();
    ASSERT_EQ(rows.size(), 11u);
    std::set<std::string> names;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rows[i].rank, i + 1);
        EXPECT_EQ(rows[i].score, 1000 * (12 - i));
        EXPECT_EQ(rows[i].medal, i < 3 ? i + 1 : 0);
        EXPECT_FALSE(rows[i].mine);
        EXPECT_EQ(rows[i].name.find("rival"), std::string::npos) << rows[i].name;
        names.insert(rows[i].name);
    }
    EXPECT_EQ(names.size(), 10u) << "ten players, ten names";
    EXPECT_EQ(board.RowTexts().back(),
              "#13   You   " + std::to_string(g.dump()["score"].get<int>()));
    EXPECT_TRUE(rows.back().mine && rows.back().pinned);
    EXPECT_EQ(board.RankText(), "Your rank: #13");
}

// An install that kept its bests in the profile while signed in, before the boards kept
// their own: the next sign-in posts them, and the records show their ranks.
TEST_F(LiveLeaderboard, BestsOnlyTheProfileKeptReachTheBoardAtTheNextSignIn) {
    auto* service = startServer(asShipped());
    Board g(7, false, "",
            "setting isLoginLB int 1\nsetting highscoreClassic text 32256\n"
            "setting highNumberClassic text 4096\n",
            true, configFor(service->port()));
    g.run(kPlayOnFromTheBest);
    g.run("tap GameBar/OnPauseClicked\nwait 0.5\ntap Pause/OnRecordClicked\nwait 0.5");
    ASSERT_EQ(g.topPopup(), "Record");
    EXPECT_EQ(recordRanks(g),
              (std::pair<std::string, std::string>{"#1<sup>st</sup>", "<size=70%>No rank yet"}));
    auto mine = client(service).player("classic-score", playerId(g));
    ASSERT_TRUE(mine.ok()) << mine.status << " " << mine.error;
    EXPECT_EQ(mine.value->score, 32256);
}

struct Absence {
    const char* name;
    bool serverAtStart;       ///< false: nothing listens; true: the service answers 503
    bool backThroughRecords;  ///< the opening after it came back is the records'
    friend void PrintTo(const Absence& a, std::ostream* os) { *os << a.name; }
};

class LiveLeaderboardAway : public LiveLeaderboard,
                            public ::testing::WithParamInterface<Absence> {};

TEST_P(LiveLeaderboardAway, TheBoardOrRecordsOpenedAfterItCameBackSignInAndPostTheBests) {
    const Absence& a = GetParam();
    const int port = a.serverAtStart ? server_->port() : leaderboard::RedisProcess::freePort();
    if (a.serverAtStart) redisProcess_->kill();
    const std::string bests =
        "setting isLoginLB int 1\nsetting highscoreClassic text 5000\n"
        "setting highNumberClassic text 2048\nsetting highscoreTime text 300\n"
        "setting highNumberTime text 64\n";
    Board g(7, false, "", bests, true, configFor(port));
    EXPECT_EQ(g.get("isLoginLB"), "0");
    g.run(kPlayOnFromTheBest);
    EXPECT_EQ(g.dump()["state"], "Playing");
    const std::string openBoard =
        "tap GameBar/OnPauseClicked\nwait 0.5\ntap Pause/OnLeaderBoardButtonClicked\nwait 0.5";
    g.run(openBoard);
    ASSERT_EQ(g.topPopup(), "Leaderboard");
    auto& board = view(g);
    EXPECT_EQ(board.StatusText(), "Offline");
    EXPECT_EQ(board.RowTexts(), std::vector<std::string>{"-   You   5,000"});
    EXPECT_TRUE(board.Rows()[0].pinned);
    // A skin chosen while the view is up leaves the row where it was.
    g.run("skin Pastel\nwait 0.1");
    EXPECT_EQ(board.RowTexts(), std::vector<std::string>{"-   You   5,000"});
    EXPECT_EQ(board.RankText(), "Your rank: -");
    EXPECT_EQ(g.get("isLoginLB"), "0");
    g.run("tap Leaderboard/OnCloseClicked\nwait 0.5");
    ASSERT_EQ(g.topPopup(), "Pause");

    // It comes back; the next opening signs in and brings the stored bests along.
    leaderboard::LeaderboardServer* service = server_;
    if (a.serverAtStart) {
        std::string error;
        ASSERT_TRUE(redisProcess_->start(error)) << error;
        ASSERT_TRUE(server_testing::eventually([&] { return client().top("time-score", 1).ok(); }));
    } else {
        service = startServer(asShipped(port));
    }
    if (a.backThroughRecords) {
        g.run("tap Pause/OnRecordClicked\nwait 0.5");
        ASSERT_EQ(g.topPopup(), "Record");
        EXPECT_EQ(recordRanks(g),
                  (std::pair<std::string, std::string>{"#1<sup>st</sup>", "#1<sup>st</sup>"}));
    } else {
        g.run("tap Pause/OnLeaderBoardButtonClicked\nwait 0.5");
        ASSERT_EQ(g.topPopup(), "Leaderboard");
        EXPECT_EQ(board.RankText(), "Your rank: #1");
        EXPECT_EQ(board.RowTexts(), std::vector<std::string>{"#1   You   5,000"});
        EXPECT_EQ(board.StatusText(), "");
    }
    EXPECT_EQ(g.get("isLoginLB"), "1");
    const std::string me = playerId(g);
    const std::pair<const char*, std::int64_t> posted[] = {{"classic-score", 5000},
                                                           {"classic-number", 2048},
                                                           {"time-score", 300},
                                                           {"time-number", 64}};
    for (auto [name, value] : posted) {
        auto entry = client(service).player(name, me);
        ASSERT_TRUE(entry.ok()) << name << ": " << entry.status << " " << entry.error;
        EXPECT_EQ(entry.value->score, value) << name;
    }
    EXPECT_EQ(client(service).player("classic-exponent", me).status, 404);
}

INSTANTIATE_TEST_SUITE_P(Live, LiveLeaderboardAway,
                         ::testing::Values(Absence{"NothingListens", false, false},
                                           Absence{"ServiceAnswersUnavailable", true, false},
                                           Absence{"NothingListensThenRecords", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
