// The main thread's cost of one analytics event, with the game's backends and a collector
// on a loopback server taking the batches. Goal: at most 5 us; the file writes and the
// posts happen on the sink's threads.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "analytics/ServicesInstance.h"
#include "analytics/TrackingManager.h"
#include "app/AnalyticsSetup.h"
#include "engine/World.h"
#include "framework/GameConfig.h"
#include "platform/DataFolder.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"
#include "services/AnalyticsPlatform.h"
#include "support/LoopbackCollector.h"
#include "support/TempWorld.h"

namespace {

void BM_TrackEvent(benchmark::State& state) {
    testing_support::LoopbackCollector collector;
    const auto folder = testing_support::makeTempFolder();
    {
        engine::World world;
        engine::World::Scope scope(world);
        platform::DataFolder::set(folder);
        platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
        GameConfig::use(GameConfig::fromText(
            nlohmann::json{
                {"analytics",
                 {{"collector", collector.url()}, {"batchSize", 500}, {"queueLimit", 1000000}}}}
                .dump(),
            "bench"));
        app::startAnalytics(world, {});
        for (int i = 0; i < 5; ++i) world.step(1.f / 60);  // the platform starts
        if (!AFramework::Analytics::ServicesInstance::HasInstance())
            state.SkipWithError("the analytics platform did not start");
        const AFramework::Analytics::Parameters params = {{"level", int32_t(3)},
                                                          {"where", std::string("home")}};
        for (auto _ : state) TrackingManager::TrackEvent("bench_event", params);
        auto* platform = static_cast<services::LocalAnalyticsPlatform*>(
            AFramework::Analytics::ServicesInstance::sInstance());
        platform->sink().waitWritten(60000);
        state.counters["dropped"] = static_cast<double>(platform->sink().stats().dropped);
    }
    std::filesystem::remove_all(folder);
}
// A fixed count per run keeps the hand-over below its limit, so every event takes the path a
// playing game's events take.
BENCHMARK(BM_TrackEvent)
    ->Iterations(50000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
