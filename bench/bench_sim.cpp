// The balancing simulator's speed: whole games through the real game code, one world per game,
// each step applied at once (or, in the Frames variants, every frame played). Goal: at least
// 100,000 shots per second per core in Classic with the greedy bot (the "shots/s" counter), and
// 8 jobs at least 6 times one job on 1,000 games (BM_SimJobs, "shots/s" of the wall clock).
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

void playGames(benchmark::State& state, Gamemode mode, app::sim::BotKind bot, bool frames = false) {
    app::sim::SimOptions o;
    o.mode = mode;
    o.bot = bot;
    o.frames = frames;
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

void BM_SimClassicGreedyFrames(benchmark::State& s) {
    playGames(s, Gamemode::Classic, app::sim::BotKind::Greedy, true);
}
void BM_SimTimeGreedyFrames(benchmark::State& s) {
    playGames(s, Gamemode::Time, app::sim::BotKind::Greedy, true);
}

// A run of 1,000 Classic games on `range(0)` jobs: compare the wall-clock rates.
void BM_SimJobs(benchmark::State& state) {
    app::sim::SimOptions o;
    o.games = 1000;
    o.seed = 7;
    o.jobs = static_cast<int>(state.range(0));
    o.dataDir = benchFolder().string();
    long long shots = 0;
    double wall = 0;
    for (auto _ : state) {
        app::sim::SimRun run = app::sim::runSim(o);
        wall += run.wallSeconds;
        for (const auto& g : run.games) shots += g.shots;
    }
    std::filesystem::remove_all(benchFolder());
    state.counters["shots/s"] = wall > 0 ? static_cast<double>(shots) / wall : 0;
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
BENCHMARK(BM_SimClassicGreedyFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimTimeGreedyFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimJobs)->Arg(1)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BuildWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
