// The balancing simulator's speed: whole games through the real game code and its timed
// sequences, one world per game. Goal: at least 20,000 shots per second per core in Classic
// with the greedy bot (the "shots/s" counter).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "app/Driver.h"
#include "app/Game.h"
#include "app/sim/Simulator.h"
#include "engine/App.h"

namespace {

std::filesystem::path benchFolder() {
    return std::filesystem::temp_directory_path() / "zorbly-bench-sim";
}

void playGames(benchmark::State& state, Gamemode mode, app::sim::BotKind bot) {
    app::sim::SimOptions o;
    o.mode = mode;
    o.bot = bot;
    o.seed = 11;
    const auto dir = benchFolder();
    int index = 0;
    long long shots = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        auto r = app::sim::playGame(o, index++, dir.string());
        shots += r.shots;
        if (!r.violations.empty()) state.SkipWithError(r.violations.front().what.c_str());
    }
    std::filesystem::remove_all(dir);
    state.counters["shots/s"] =
        benchmark::Counter(static_cast<double>(shots), benchmark::Counter::kIsRate);
    state.counters["shots/game"] =
        static_cast<double>(shots) / std::max<int64_t>(1, state.iterations());
}

void BM_SimClassicGreedy(benchmark::State& s) {
    playGames(s, Gamemode::Classic, app::sim::BotKind::Greedy);
}
void BM_SimClassicRandom(benchmark::State& s) {
    playGames(s, Gamemode::Classic, app::sim::BotKind::Random);
}
void BM_SimTimeGreedy(benchmark::State& s) {
    playGames(s, Gamemode::Time, app::sim::BotKind::Greedy);
}
void BM_SimTimeRandom(benchmark::State& s) {
    playGames(s, Gamemode::Time, app::sim::BotKind::Random);
}

// The parts of a game's cost: building its world, and one idle frame of it.
void BM_BuildWorld(benchmark::State& state) {
    const auto dir = benchFolder();
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        app::GameOptions go;
        go.clock = 1798106400;  // 2026-12-24T10:00:00Z: never the real date
        go.dataDir = dir.string();
        go.tutorialDone = true;
        benchmark::DoNotOptimize(app::makeHeadlessGame(go, 1));
    }
    std::filesystem::remove_all(dir);
}

void BM_IdleFrame(benchmark::State& state) {
    const auto dir = benchFolder();
    std::filesystem::remove_all(dir);
    app::GameOptions go;
    go.clock = 1798106400;  // 2026-12-24T10:00:00Z: never the real date
    go.dataDir = dir.string();
    go.tutorialDone = true;
    auto game = app::makeHeadlessGame(go, 1);
    engine::App& app = *game;
    for (auto _ : state) app.step(app::Driver::kFrame);
    state.counters["nodes"] = static_cast<double>(app.world().nodeCount());
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_SimClassicGreedy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimClassicRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimTimeGreedy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimTimeRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
