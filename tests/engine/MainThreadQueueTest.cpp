#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/Services.h"
#include "engine/World.h"
#include "framework/MainThreadDispatcher.h"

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
