// The event log and the collector queue: every event reaches the collector once through
// failures, a full queue drops and counts, and what one run queued the next one sends.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/Concat.h"
#include "services/EventSink.h"
#include "support/LoopbackCollector.h"
#include "support/TempWorld.h"

namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackCollector;
using Mode = LoopbackCollector::Mode;

// Sinks are made inside the test bodies, so they are destroyed before TearDown removes the folder
// they write to. Within one test the folder outlives a sink, which lets a second sink stand for
// the next run of the program.
class EventSinkTest : public ::testing::Test {
  protected:
    void SetUp() override { folder = testing_support::makeTempFolder(); }
    void TearDown() override { fs::remove_all(folder); }

    // Seven events make batches of 3, 3 and 1; the last never fills, so it has to be sent without
    // reaching batchSize. Delays are in milliseconds so that retries finish well within a test's
    // waits.
    services::EventSinkOptions options(const std::string& collector) {
        services::EventSinkOptions o;
        o.logFile = folder / "events.jsonl";
        o.collector = collector;
        o.queueFolder = folder / "queue";
        o.batchSize = 3;
        o.sealMillis = 20;
        o.retryBaseMillis = 10;
        o.retryMaxMillis = 40;
        o.timeoutMillis = 2000;
        return o;
    }
    // The session id is new for each sink while device and version stay fixed. Two sinks built
    // from the same options therefore differ in session but share the log and the queue folder.
    std::unique_ptr<services::EventSink> sink(const services::EventSinkOptions& o) {
        return std::make_unique<services::EventSink>(
            o, services::EventContext{services::randomHexId(), "device-1", "9.9"},
            std::make_shared<platform::CurlHttpClient>());
    }
    static void push(services::EventSink& s, const std::string& name) {
        s.push({name, {{"n", int64_t(7)}, {"where", std::string("home")}}, 1000});
    }
    std::vector<std::string> logLines() {
        std::ifstream in(folder / "events.jsonl");
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    // A multiset keeps duplicates, so an event listed twice fails the comparison, and arrival
    // order does not matter.
    static std::multiset<std::string> names(const std::vector<nlohmann::json>& events) {
        std::multiset<std::string> out;
        for (const auto& e : events) out.insert(e.value("name", ""));
        return out;
    }

    fs::path folder;
};

TEST_F(EventSinkTest, EveryEventArrivesOnceThroughTwoFailures) {
    LoopbackCollector collector;
    collector.plan({Mode::Fail, Mode::Fail}, Mode::Accept);
    // Declared after the collector, so the sink is destroyed first and never outlives the server
    // it sends to.
    auto s = sink(options(collector.url()));
    for (int i = 0; i < 7; ++i) push(*s, engine::Concat("e", i));
    ASSERT_TRUE(collector.waitFor(7));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // nothing more comes
    EXPECT_EQ(names(collector.events()),
              (std::multiset<std::string>{"e0", "e1", "e2", "e3", "e4", "e5", "e6"}));
    EXPECT_EQ(collector.repeats(), 0);
    EXPECT_GE(collector.requests(), 2 + 3);  // two failures, then three batches
    auto st = s->stats();
    EXPECT_EQ(st.sent, 7u);
    EXPECT_EQ(st.queued, 0u);
    EXPECT_EQ(st.dropped, 0u);

    // Each event is a full line of the log as well.
    ASSERT_TRUE(s->waitWritten(2000));
    auto lines = logLines();
    ASSERT_EQ(lines.size(), 7u);
    auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["name"], "e0");
    EXPECT_EQ(first["params"], nlohmann::json({{"n", 7}, {"where", "home"}}));
    EXPECT_EQ(first["time"], 1000);
    EXPECT_EQ(first["device"], "device-1");
    EXPECT_EQ(first["version"], "9.9");
    // Numbering within a session starts at 1, so the event named e0 carries the suffix -1.
    EXPECT_EQ(first["id"], first["session"].get<std::string>() + "-1");
}

TEST_F(EventSinkTest, AFullQueueDropsAndCountsAcrossRuns) {
    auto o = options("http://127.0.0.1:1/collect");  // offline
    o.queueLimit = 5;
    {
        // Nothing can be delivered, so the queue only fills: e0 to e4 take the five places and e5
        // to e7 are dropped, 8 - 5 = 3. The newest events are the ones lost. The inner scope ends
        // this run before the next sink opens the same folder.
        auto s = sink(o);
        for (int i = 0; i < 8; ++i) push(*s, engine::Concat("e", i));
        ASSERT_TRUE(s->waitWritten(2000));
        EXPECT_EQ(s->stats().queued, 5u);
        EXPECT_EQ(s->stats().dropped, 3u);
    }
    EXPECT_EQ(logLines().size(), 8u) << "the log keeps what the queue could not";

    // The next run finds the queue and the count, and sends the rest with the count.
    LoopbackCollector collector;
    o.collector = collector.url();
    auto s = sink(o);
    ASSERT_TRUE(collector.waitFor(5));
    EXPECT_EQ(names(collector.events()),
              (std::multiset<std::string>{"e0", "e1", "e2", "e3", "e4"}));
    EXPECT_EQ(collector.lastDropped(), 3);
    // The count comes from the first run, as this sink has dropped nothing itself; it must survive
    // on disk beside the queue.
    EXPECT_EQ(s->stats().dropped, 3u);
}

// The first batch, e0 to e2, is refused and counted as three drops, and e3 follows in a batch of
// its own. Refusal is final, unlike the failures in the first test, which are retried until
// accepted.
TEST_F(EventSinkTest, ARefusedBatchIsDroppedNotRetried) {
    LoopbackCollector collector;
    collector.plan({Mode::Refuse}, Mode::Accept);
    auto s = sink(options(collector.url()));
    for (int i = 0; i < 4; ++i) push(*s, engine::Concat("e", i));
    ASSERT_TRUE(collector.waitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(names(collector.events()), (std::multiset<std::string>{"e3"}));
    EXPECT_EQ(s->stats().dropped, 3u);
    EXPECT_EQ(s->stats().queued, 0u);
}

TEST_F(EventSinkTest, AnAnswerLostWithTheRunIsSentAgainUnderTheSameIds) {
    LoopbackCollector collector;
    // With no planned answers, the second argument applies to each request.
    collector.plan({}, Mode::Hold);
    auto o = options(collector.url());
    {
        auto s = sink(o);
        for (int i = 0; i < 3; ++i) push(*s, engine::Concat("e", i));
        ASSERT_TRUE(collector.waitFor(3));
    }  // gone while the collector holds its answer
    // The mode must change before the second sink starts, or its resend would be held too.
    collector.plan({}, Mode::Accept);
    auto s = sink(o);
    push(*s, "e3");
    ASSERT_TRUE(collector.waitFor(4));
    // The wait for four events can be met by e3 alone, since the three held ones were already
    // seen. Repeats are counted apart from events(), so they get their own wait of up to 200 x 10
    // ms, two seconds.
    for (int i = 0; i < 200 && collector.repeats() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(collector.repeats(), 3) << "the held batch came again";
    EXPECT_EQ(names(collector.events()), (std::multiset<std::string>{"e0", "e1", "e2", "e3"}));
}

TEST_F(EventSinkTest, ATornQueueLineFromAKillIsCut) {
    fs::create_directories(folder / "queue");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the sink reads it. The first line ends in a newline and must be sent; the second
    // stops mid-key with no newline and must not reach the collector.
    std::ofstream(folder / "queue" / services::EventSink::kOpenFile)
        << R"({"id":"a-1","name":"whole"})"
        << "\n"
        << R"({"id":"a-2","na)";
    LoopbackCollector collector;
    auto s = sink(options(collector.url()));
    ASSERT_TRUE(collector.waitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(names(collector.events()), (std::multiset<std::string>{"whole"}));
}

}  // namespace
