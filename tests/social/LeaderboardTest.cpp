// The leaderboards: the local bests in the settings database, and the HTTP client against a
// loopback server that speaks the leaderboard protocol.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "data/GameData.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "platform/DeviceId.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"
#include "services/LeaderboardClient.h"
#include "social/LeaderboardService.h"
#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

namespace {

using social::LeaderboardService;
using testing_support::LoopbackServer;

// A small board server: best per player, rank by score (higher first).
class FakeBoards {
  public:
    explicit FakeBoards(LoopbackServer& server) {
        auto& s = server.server();
        s.Post(R"(/v1/boards/([a-z-]+)/scores)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   leaderboard::ScoreProblem problem;
                   auto kind = leaderboard::boardKind(req.matches[1].str());
                   auto sub = kind ? leaderboard::parseSubmitRequest(req.body, *kind, problem)
                                   : std::nullopt;
                   std::lock_guard lock(mutex);
                   ++posts;
                   if (!sub) {
                       res.status = kind ? problem.status : 404;
                       return;
                   }
                   auto& best = boards[req.matches[1].str()][sub->player];
                   best = std::max(best, sub->score);
                   res.set_content(
                       leaderboard::toJson(leaderboard::SubmitResponse{
                                               rankOf(req.matches[1].str(), sub->player), best})
                           .dump(),
                       "application/json");
               });
        s.Get(R"(/v1/boards/([a-z-]+)/players/([A-Za-z0-9._-]+))",
              [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex);
                  auto& board = boards[req.matches[1].str()];
                  if (down) {
                      res.status = 503;
                      return;
                  }
                  auto it = board.find(req.matches[2].str());
                  if (it == board.end()) {
                      res.status = 404;
                      res.set_content(leaderboard::errorJson("no score here").dump(),
                                      "application/json");
                      return;
                  }
                  res.set_content(
                      leaderboard::toJson(leaderboard::SubmitResponse{
                                              rankOf(req.matches[1].str(), it->first), it->second})
                          .dump(),
                      "application/json");
              });
        s.Get(R"(/v1/boards/([a-z-]+)/top)",
              [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex);
                  lastTopN = req.get_param_value("n");
                  std::vector<std::pair<std::int64_t, std::string>> rows;
                  for (auto& [p, v] : boards[req.matches[1].str()]) rows.push_back({v, p});
                  std::sort(rows.rbegin(), rows.rend());
                  leaderboard::TopResponse top;
                  for (size_t i = 0; i < rows.size(); ++i)
                      top.entries.push_back(
                          {static_cast<std::int64_t>(i + 1), rows[i].second, rows[i].first});
                  res.set_content(leaderboard::toJson(top).dump(), "application/json");
              });
        server.start();
    }
    std::int64_t rankOf(const std::string& board, const std::string& player) {
        std::int64_t mine = boards[board][player], rank = 1;
        for (auto& [p, v] : boards[board])
            if (v > mine) ++rank;
        return rank;
    }
    std::mutex mutex;
    std::map<std::string, std::map<std::string, std::int64_t>> boards;
    int posts = 0;
    std::string lastTopN;
    bool down = false;  ///< the player reads answer 503
};

// Each test gets a new settings store, queue and server. Answers of the HTTP client come back
// through the queue, so a test that expects one has to call pumpUntil; waiting alone would not
// deliver it.
class Leaderboards : public ::testing::Test {
  protected:
    // An empty store in memory for each test, so bests saved by one test cannot decide the result
    // of the next.
    Leaderboards() { platform::useSettings(std::make_shared<platform::MemorySettingsStore>()); }
    // The client gets the same queue that pumpUntil drains. The path is added to the server's
    // address, which lets a test place a recognisable text in the URL.
    std::shared_ptr<services::ILeaderboardClient> client(const std::string& path = "") {
        return std::make_shared<services::HttpLeaderboardClient>(
            server.url(path), std::make_shared<platform::CurlHttpClient>(), queue, 2000);
    }
    // Run main-thread work until `done` holds (the answers come from a worker).
    template <class F>
    bool pumpUntil(F done) {
        // At most 500 turns of 10 ms, so about 5 s before giving up. The drain after the loop
        // picks up work queued during the last sleep.
        for (int i = 0; i < 500 && !done(); ++i) {
            queue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        queue->drain();
        return done();
    }
    testing_support::TempWorld world;
    std::shared_ptr<engine::MainThreadQueue> queue = std::make_shared<engine::MainThreadQueue>();
    LoopbackServer server;
};

// Fractions are cut off, so 0.9 becomes 0 and counts as nothing to submit, while 2048.7 gives
// 2048. 9223372036854775808.0 is 2^63, one more than an int64 can hold; it must be capped before
// the conversion, because casting it directly is undefined behaviour.
TEST(LeaderboardValues, WholeNumbersForTheBoards) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in;
        std::optional<std::int64_t> out;
    } const cases[] = {
        {0, std::nullopt},
        {-3, std::nullopt},
        {0.9, std::nullopt},
        {nan, std::nullopt},
        {1, 1},
        {2048.7, 2048},
        {1e19, leaderboard::kMaxScore},
        {9223372036854775808.0, leaderboard::kMaxScore},
    };
    for (const Case& c : cases) EXPECT_EQ(social::boardValue(c.in), c.out) << c.in;
}

TEST_F(Leaderboards, LocalBoardsKeepTheBestWithItsDate) {
    // A null client means local boards only, so the results below can be checked without pumping
    // the queue.
    LeaderboardService boards(nullptr);
    EXPECT_EQ(boards.CachedRank(0), 0);
    boards.PostLeaderboard(0, 1234, 2048);
    boards.PostLeaderboard(0, 900, 512);  // lower: the bests stay
    boards.PostLeaderboard(1, 0, 0);      // nothing to submit
    EXPECT_EQ(LeaderboardService::Best("classic-score").score, 1234);
    EXPECT_EQ(LeaderboardService::Best("classic-number").score, 2048);
    // The exponent board takes the power of two of the number: 2048 is 2^11, so 11. The later 512,
    // which is 2^9, does not lower it.
    EXPECT_EQ(LeaderboardService::Best("classic-exponent").score, 11);
    EXPECT_EQ(LeaderboardService::Best("time-score").score, 0);
    EXPECT_EQ(LeaderboardService::Best("classic-score").date.size(), 20u);  // ISO UTC time
    // Looks at the raw setting, because Best would report 0 for a missing entry and for a stored
    // zero alike.
    EXPECT_TRUE(platform::settings().getText("lb_time-score_best", "").empty());
    // The player's own rank with no server: first on a played board, none elsewhere.
    EXPECT_EQ(boards.CachedRank(0), 1);
    EXPECT_EQ(boards.CachedRank(1), 0);
    std::vector<leaderboard::TopEntry> rows;
    // Starts as the opposite of the expected value, so the check below also proves that the
    // callback ran. It has to run before ReadTop returns, as nothing is pumped here.
    bool fromServer = true;
    boards.ReadTop("classic-score", 10, [&](auto r, bool s) { rows = r, fromServer = s; });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].score, 1234);
    EXPECT_FALSE(fromServer);
    // A damaged stored value counts as none and is replaced by the next result.
    platform::settings().setText("lb_time-score_best", "garbage");
    EXPECT_EQ(LeaderboardService::Best("time-score").score, 0);
    boards.PostLeaderboard(1, 5, 2);
    EXPECT_EQ(LeaderboardService::Best("time-score").score, 5);
}

TEST_F(Leaderboards, SubmitsAndReadsRanksFromTheServer) {
    FakeBoards fake(server);
    {
        std::lock_guard lock(fake.mutex);
        fake.boards["classic-score"] = {{"rival1", 5000}, {"rival2", 100}};
    }
    LeaderboardService boards(client());
    const std::string me = LeaderboardService::PlayerId();
    ASSERT_FALSE(me.empty());
    boards.PostLeaderboard(0, 1234, 2048);
    ASSERT_TRUE(pumpUntil([&] { return boards.CachedRank(0) == 2; }));
    EXPECT_TRUE(pumpUntil([&] {
        std::lock_guard lock(fake.mutex);
        return fake.posts == 3;
    }));
    {
        std::lock_guard lock(fake.mutex);
        EXPECT_EQ(fake.boards["classic-number"][me], 2048);
        EXPECT_EQ(fake.boards["classic-exponent"][me], 11);
        EXPECT_TRUE(fake.boards["time-score"].empty());
        // Someone overtakes: the refreshed rank follows.
        fake.boards["classic-score"]["rival2"] = 9000;
    }
    boards.UpdateRank();
    EXPECT_TRUE(pumpUntil([&] { return boards.CachedRank(0) == 3; }));
    EXPECT_EQ(boards.CachedRank(1), 0);  // no Time entry: unchanged
    std::vector<leaderboard::TopEntry> rows;
    bool fromServer = false;
    boards.ReadTop("classic-score", 500, [&](auto r, bool s) { rows = r, fromServer = s; });
    ASSERT_TRUE(pumpUntil([&] { return !rows.empty(); }));
    EXPECT_TRUE(fromServer);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].player, "rival2");
    EXPECT_EQ(rows[2].player, me);
    std::lock_guard lock(fake.mutex);
    EXPECT_EQ(fake.lastTopN, "100");  // clamped to the protocol's most
}

TEST_F(Leaderboards, AFailingServerFallsBackToTheLocalBoardsAndLogsNoAccountValue) {
    const std::string secret = "k3yZq9secretpath";
    // The pattern matches every path, so each submission gets 500 and each read gets 503,
    // whichever address the client builds.
    server.server().Post(".*",
                         [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server.server().Get(".*",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    server.start();
    // Capturing starts before the service exists, so lines from its first request are included.
    engine::LogCapture log;
    LeaderboardService boards(client("/" + secret));
    boards.PostLeaderboard(1, 777, 64);
    std::vector<leaderboard::TopEntry> rows;
    // The separate flag tells "no answer yet" from an answer without rows.
    bool answered = false, fromServer = true;
    boards.ReadTop("time-score", 10,
                   [&](auto r, bool s) { rows = r, fromServer = s, answered = true; });
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    EXPECT_FALSE(fromServer);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].score, 777);
    // With a client present, the local entry does not stand in for a rank: it stays 0 until a
    // server gives one. Without a client, the same situation gives 1.
    EXPECT_EQ(boards.CachedRank(1), 0);
    EXPECT_TRUE(log.contains("leaderboard: submit failed"));
    // Each line is searched for the path, the host and the player's id, since an error text that
    // quotes the request URL could carry any of them.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
        EXPECT_EQ(line.find(LeaderboardService::PlayerId()), std::string::npos) << line;
    }
}

TEST_F(Leaderboards, TheSignInTakesOnlyTheServicesOwnAnswers) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool in;
    };
    const Case cases[] = {
        {"a rank", 200, R"({"rank": 3, "score": 10})", true},
        {"no score yet", 404, R"({"error": "this player has no score on this board"})", true},
        {"a page that is not there", 404, "<html>Not Found</html>", false},
        {"unavailable", 503, R"({"error": "redis is unavailable"})", false},
        {"not the protocol", 200, R"({"hello": 1})", false},
    };
    std::mutex mutex;
    const Case* now = nullptr;
    server.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.status = now->status;
        res.set_content(now->body, "application/json");
    });
    server.start();
    auto c = client();
    for (const Case& k : cases) {
        {
            std::lock_guard lock(mutex);
            now = &k;
        }
        std::optional<bool> in;
        c->signIn("player-1", [&](bool ok) { in = ok; });
        ASSERT_TRUE(pumpUntil([&] { return in.has_value(); })) << k.name;
        EXPECT_EQ(*in, k.in) << k.name;
    }
    const int port = server.port();
    server.stop();
    std::optional<bool> in;
    services::HttpLeaderboardClient nobody("http://127.0.0.1:" + std::to_string(port),
                                           std::make_shared<platform::CurlHttpClient>(), queue,
                                           2000);
    nobody.signIn("player-1", [&](bool ok) { in = ok; });
    ASSERT_TRUE(pumpUntil([&] { return in.has_value(); }));
    EXPECT_FALSE(*in) << "nothing listens";
}

TEST_F(Leaderboards, TheStoredBestsArePostedAtTheFirstSignInAndAfterAFailedOne) {
    FakeBoards fake(server);
    auto& store = platform::settings();
    store.setText("highscoreClassic", "5000");
    store.setText("highNumberClassic", "2048");
    store.setText("highscoreTime", "300");
    store.setText("highNumberTime", "64");
    LeaderboardService boards(client());
    const std::string me = LeaderboardService::PlayerId();
    auto posts = [&] {
        std::lock_guard lock(fake.mutex);
        return fake.posts;
    };
    auto signIn = [&](bool automatic) {
        automatic ? boards.SignIn() : boards.SignIn01();
        EXPECT_TRUE(boards.signingIn());
        return pumpUntil([&] { return !boards.signingIn(); });
    };

    ASSERT_TRUE(signIn(true));
    EXPECT_TRUE(GameData::IsLoginedLB());
    EXPECT_TRUE(boards.IsSignIn());
    ASSERT_TRUE(pumpUntil([&] { return posts() == 4 && boards.CachedRank(1) == 1; }));
    {
        std::lock_guard lock(fake.mutex);
        EXPECT_EQ(fake.boards["classic-score"][me], 5000);
        EXPECT_EQ(fake.boards["classic-number"][me], 2048);
        EXPECT_EQ(fake.boards["time-score"][me], 300);
        EXPECT_EQ(fake.boards["time-number"][me], 64);
        EXPECT_TRUE(fake.boards["classic-exponent"].empty());
    }
    EXPECT_EQ(boards.CachedRank(0), 1);

    ASSERT_TRUE(signIn(true));
    EXPECT_EQ(posts(), 4) << "a later sign-in posts nothing";

    {
        std::lock_guard lock(fake.mutex);
        fake.down = true;
    }
    ASSERT_TRUE(signIn(false));
    EXPECT_FALSE(GameData::IsLoginedLB());
    EXPECT_TRUE(boards.IsSignIn()) << "the board's own sign-in leaves the automatic one's";
    ASSERT_TRUE(signIn(true));
    EXPECT_FALSE(boards.IsSignIn());

    {
        std::lock_guard lock(fake.mutex);
        fake.down = false;
    }
    ASSERT_TRUE(signIn(false));
    EXPECT_TRUE(GameData::IsLoginedLB());
    EXPECT_FALSE(boards.IsSignIn());
    EXPECT_TRUE(pumpUntil([&] { return posts() == 8; })) << "after a failure the bests again";
}

}  // namespace
