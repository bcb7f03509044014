// Every input the service refuses: the status, a JSON error, and nothing stored.
#include <gtest/gtest.h>
#include <httplib.h>

#include "ServiceFixture.h"
#include "server/ServerLog.h"

using namespace leaderboard;
using server_testing::ServiceFixture;

class LeaderboardRejection : public ServiceFixture {};

// All the refusals run against one server and the boards are read once at the end. That works only
// while no case in the table is a valid submission.
TEST_F(LeaderboardRejection, RefusedRequestsAnswerAJsonErrorAndStoreNothing) {
    struct Case {
        const char* method;
        std::string path;
        std::string body;
        int status;
    };
    const std::string scores = "/v1/boards/classic-score/scores";
    // The status tells the kinds of refusal apart. 1e300 is whole but out of range, so 422, while
    // 2.5 has a fraction, so 400. The padded body holds a valid player and score and is refused
    // for its size alone. `bad%20id` decodes to an id with a space. A known path with the wrong
    // method gives 405, an unknown path or board 404.
    const std::vector<Case> cases = {
        {"POST", "/v1/boards/classic-sc0re/scores", R"({"player":"p","score":1})", 404},
        {"POST", "/v1/boards/CLASSIC-SCORE/scores", R"({"player":"p","score":1})", 404},
        {"POST", scores, R"({"player":"p","score":-1})", 422},
        {"POST", scores, R"({"player":"p","score":9223372036854775808})", 422},
        {"POST", scores, R"({"player":"p","score":1e300})", 422},
        {"POST", scores, R"({"player":"p","score":2.5})", 400},
        {"POST", scores, R"({"player":"p","score":"7"})", 400},
        {"POST", scores, R"({"player":"p","score":null})", 400},
        {"POST", scores, R"({"player":"p"})", 400},
        {"POST", scores, R"({"score":1})", 400},
        {"POST", scores, R"({"player":"","score":1})", 400},
        {"POST", scores, R"({"player":"a b","score":1})", 400},
        {"POST", scores, R"({"player":")" + std::string(129, 'x') + R"(","score":1})", 400},
        {"POST", scores, R"({"player":"p","score":1)", 400},
        {"POST", scores, "not json", 400},
        {"POST", scores, "[]", 400},
        {"POST", scores, "", 400},
        {"POST", scores, R"({"player":"p","score":1,"pad":")" + std::string(2000, 'x') + "\"}",
         413},
        {"POST", "/v1/boards/classic-number/scores", R"({"player":"p","score":3})", 422},
        {"POST", "/v1/boards/classic-number/scores", R"({"player":"p","score":0})", 422},
        {"POST", "/v1/boards/time-exponent/scores", R"({"player":"p","score":1024})", 422},
        {"GET", "/v1/boards/classic-score/top?n=0", "", 400},
        {"GET", "/v1/boards/classic-score/top?n=101", "", 400},
        {"GET", "/v1/boards/classic-score/top?n=ten", "", 400},
        {"GET", "/v1/boards/classic-score/top?n=5x", "", 400},
        {"GET", "/v1/boards/no-such/top", "", 404},
        {"GET", "/v1/boards/classic-score/players/bad%20id", "", 400},
        {"GET", "/v1/boards/classic-score/players/nobody", "", 404},
        {"GET", "/v1/boards/no-such/players/p", "", 404},
        {"GET", scores, "", 405},
        {"POST", "/v1/boards/classic-score/top", "{}", 405},
        {"GET", "/v1/boards", "", 404},
        {"GET", "/", "", 404},
    };
    // A plain HTTP client, because the cases need malformed bodies and the checks need the raw
    // headers.
    httplib::Client http("127.0.0.1", server_->port());
    for (const auto& c : cases) {
        // The body is cut to 80 characters so that the padded case does not flood a failure
        // message.
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.substr(0, 80));
        auto r = std::string(c.method) == "POST"
                     ? http.Post(c.path.c_str(), c.body, "application/json")
                     : http.Get(c.path.c_str());
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, c.status);
        // With exceptions turned off, bad JSON gives a discarded value, so the next check fails
        // and prints the body instead of throwing.
        auto body = nlohmann::json::parse(r->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << r->body;
        ASSERT_TRUE(body.contains("error") && body["error"].is_string()) << r->body;
        EXPECT_FALSE(body["error"].get<std::string>().empty());
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    }
    auto c = client();
    for (const auto& board : kBoards) {
        // 100 is the largest count the service accepts; 101 is refused in the table above.
        auto top = c.top(board.name, 100);
        ASSERT_TRUE(top.ok());
        EXPECT_TRUE(top.value->entries.empty()) << board.name;
    }
}

TEST_F(LeaderboardRejection, SubmissionsPerPlayerAreLimited) {
    std::vector<std::string> log;
    std::mutex logMutex;
    setServerLogSink([&](const std::string& line) {
        // The lock keeps the list whole if lines arrive from several threads at once.
        std::lock_guard lock(logMutex);
        log.push_back(line);
    });
    ServerOptions limited = unlimited();
    // One token a minute with a burst of 3 lets the three submissions below through at once; the
    // fourth finds the bucket empty and would have to wait up to 60 seconds.
    limited.ratePerMinute = 1;
    limited.rateBurst = 3;
    auto c = client(startServer(limited));
    const std::string id = "fastplayer-0123456789";
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(c.submit("time-score", id, i).ok()) << i;

    // The server just started is the last in the list, and only that one has the limit. The raw
    // client is used to read the Retry-After header.
    httplib::Client http("127.0.0.1", servers_.back()->port());
    auto refused = http.Post("/v1/boards/time-score/scores",
                             R"({"player":")" + id + R"(","score":99})", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    ASSERT_TRUE(refused->has_header("Retry-After"));
    EXPECT_GE(std::stoi(refused->get_header_value("Retry-After")), 1);
    EXPECT_TRUE(nlohmann::json::parse(refused->body).contains("error"));

    // Another board does not reset the limit; another player is not held back.
    EXPECT_EQ(c.submit("classic-score", id, 5).status, 429);
    EXPECT_TRUE(c.submit("time-score", "someone-else", 7).ok());
    // The refused submissions were not stored.
    auto standing = c.player("time-score", id);
    ASSERT_TRUE(standing.ok());
    // 3 is the last accepted score. The refused 99 would have replaced it had it been stored.
    EXPECT_EQ(standing.value->score, 3);
    EXPECT_EQ(c.player("classic-score", id).status, 404);

    // Detached before the log is read without the lock, and before the captured locals go out of
    // scope.
    setServerLogSink(nullptr);
    ASSERT_FALSE(log.empty());
    // Both halves of the id are searched for, so a line that shows only part of it fails too.
    for (const auto& line : log) {
        EXPECT_EQ(line.find("fastplayer"), std::string::npos) << line;
        EXPECT_EQ(line.find("0123456789"), std::string::npos) << line;
    }
    // The last request above asked for this player, so the last line must carry the redacted form.
    // A request for someone else added after it would break this check.
    EXPECT_NE(log.back().find(redactPlayer(id)), std::string::npos) << log.back();
}
