#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/Services.h"
#include "engine/World.h"
#include "framework/MainThreadDispatcher.h"
#include "platform/Http.h"

TEST(MainThreadQueue, WorkerResultsRunOnTheMainThreadAtTheNextFrame) {
    engine::World w;
    std::thread::id ranOn;
    int runs = 0;
    {
        engine::World::Scope scope(w);
        auto queue = MainThreadDispatcher::Queue();
        std::thread worker([queue, &ranOn, &runs] {
            queue->post([&ranOn, &runs] {
                ranOn = std::this_thread::get_id();
                ++runs;
            });
        });
        worker.join();
    }
    EXPECT_EQ(runs, 0);  // nothing runs until the world steps
    w.step(1 / 60.f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    w.step(1 / 60.f);
    EXPECT_EQ(runs, 1);
}

TEST(MainThreadQueue, PostingAfterTheWorldIsGoneIsHarmless) {
    std::shared_ptr<engine::MainThreadQueue> queue;
    {
        engine::World w;
        queue = w.mainQueue;
    }
    bool ran = false;
    queue->post([&ran] { ran = true; });
    EXPECT_EQ(queue->drain(), 0u);
    EXPECT_FALSE(ran);
}

TEST(FailLoudly, ServicesOutsideAWorldAbort) {
    EXPECT_DEATH(engine::Services::current(), "outside a game world");
    EXPECT_DEATH(engine::World::require(), "no game world");
}

// A held world sees each answer at the frame its request makes due, whichever worker finishes
// first, and in the order the requests were made.
TEST(MainThreadQueue, HeldAnswersComeWhenDueInTheOrderAsked) {
    engine::MainThreadQueue q;
    std::vector<int> ran;
    const auto slow = q.reserve(0), fast = q.reserve(0), later = q.reserve(0.5);
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        q.fulfil(later, [&] { ran.push_back(3); });
        q.fulfil(fast, [&] { ran.push_back(2); });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        q.fulfil(slow, [&] { ran.push_back(1); });
    });
    q.drainAt(0.1, true);  // waits for both answers due by now
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    worker.join();
    q.drainAt(0.4, true);
    EXPECT_EQ(ran.size(), 2u);
    q.drainAt(0.5, true);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.awaited(), 0u);
}

// The window runs an answer as soon as it is there and never waits for one.
TEST(MainThreadQueue, UnheldAnswersRunWhenReadyAndAGivenUpPlaceBlocksNothing) {
    engine::MainThreadQueue q;
    int ran = 0;
    const auto a = q.reserve(5), b = q.reserve(0);
    q.drainAt(0, false);
    EXPECT_EQ(ran, 0);
    q.fulfil(a, [&] { ++ran; });
    q.drainAt(0.1, false);
    EXPECT_EQ(ran, 1);  // ready though not due
    q.cancel(b);
    q.drainAt(10, true);
    EXPECT_EQ(q.awaited(), 0u);
}

// An HTTP worker's answer reaches a headless world at the very next frame.
TEST(MainThreadQueue, AnHttpAnswerReachesAHeadlessWorldAtTheNextFrame) {
    struct SlowClient : platform::IHttpClient {
        platform::HttpResponse send(const platform::HttpRequest&,
                                    const std::atomic<bool>*) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            platform::HttpResponse r;
            r.status = 200;
            r.body = "ok";
            return r;
        }
    };
    engine::World w;
    std::string body;
    platform::HttpWorker worker(std::make_shared<SlowClient>());
    worker.send({}, w.mainQueue, [&](platform::HttpResponse r) { body = r.body; });
    w.step(1 / 60.f);
    EXPECT_EQ(body, "ok");
}
