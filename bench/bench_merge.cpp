// Full resolution of one move on a crowded board: a chain of six cycles, game logic only
// (headless, fixed 1/60 s frames, the real sequences and waits).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "app/Driver.h"
#include "app/Game.h"
#include "engine/App.h"
#include "gameplay/GameManager.h"

static void BM_ResolveChainMove(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "zorbly-bench-merge";
    std::filesystem::remove_all(dir);
    app::GameOptions go;
    go.clock = 1798106400;  // 2026-12-24T10:00:00Z: never the real date
    go.dataDir = dir.string();
    go.tutorialDone = true;
    auto game = app::makeHeadlessGame(go, 1);
    engine::App& app = *game;
    std::ostringstream out, err;
    app::Driver d(app, out, err);
    app::registerGameCommands(d);
    const char* setup[] = {"cell 0 0 128", "cell 0 1 64", "cell 0 2 32",  "cell 0 3 16",
                           "cell 0 4 8",   "cell 0 5 4",  "cell 0 6 2",   "cell 1 0 2",
                           "cell 1 1 4",   "cell 2 0 8",  "cell 2 1 16",  "cell 3 0 32",
                           "cell 3 1 64",  "cell 4 0 2",  "cell 4 1 256", "settle"};
    for (auto _ : state) {
        state.PauseTiming();
        {
            engine::World::Scope scope(app.world());
            GameManager::instance().StartNewGame();
        }
        d.execute("settle");
        for (const char* line : setup) d.execute(line);
        d.execute("preview 2");
        state.ResumeTiming();
        d.execute("shoot 0");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ResolveChainMove)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
