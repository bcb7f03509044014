// Full resolution of one move on a crowded board: a chain of six cycles, game logic only
// (headless, fixed 1/60 s frames, the real sequences and waits). The game is in play with
// no popup over the board, and each iteration starts from a new game: the shot is really
// fired and resolved every time, and an iteration leaves no block or tween behind (the
// `nodes` and `tweens` counters are what one more iteration left; both must be 0).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/Driver.h"
#include "app/Game.h"
#include "engine/App.h"
#include "gameplay/GameManager.h"

namespace {

bool run(app::Driver& d, benchmark::State& state, const char* line) {
    const std::string e = d.execute(line);
    if (e.empty()) return true;
    state.SkipWithError((std::string(line) + ": " + e).c_str());
    return false;
}

void BM_ResolveChainMove(benchmark::State& state) {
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
    // Home and the day's reward show at a start: close them and go to the board as a player.
    for (const char* line :
         {"wait 3", "closeall", "wait 1", "tap Home/OnPlayClicked", "wait 1", "taptoplay"})
        if (!run(d, state, line)) return;
    const char* setup[] = {
        "cell 0 0 128", "cell 0 1 64", "cell 0 2 32",  "cell 0 3 16", "cell 0 4 8",  "cell 0 5 4",
        "cell 0 6 2",   "cell 1 0 2",  "cell 1 1 4",   "cell 2 0 8",  "cell 2 1 16", "cell 3 0 32",
        "cell 3 1 64",  "cell 4 0 2",  "cell 4 1 256", "settle",      "preview 2"};
    // One iteration's leftovers, after two to warm the pools up.
    size_t nodesBefore = 0;
    int tweensBefore = 0;
    int64_t done = 0;
    auto newGame = [&] {
        engine::World::Scope scope(app.world());
        GameManager::instance().StartNewGame();
    };
    for (auto _ : state) {
        state.PauseTiming();
        newGame();
        for (const char* line : setup)
            if (!run(d, state, line)) return;
        if (done == 2) {
            nodesBefore = app.world().nodeCount();
            tweensBefore = app.world().tweens.count();
        }
        state.ResumeTiming();
        if (!run(d, state, "shoot 0")) return;
        ++done;
    }
    newGame();
    for (const char* line : setup)
        if (!run(d, state, line)) return;
    if (done > 2) {
        state.counters["nodes"] =
            static_cast<double>(app.world().nodeCount()) - static_cast<double>(nodesBefore);
        state.counters["tweens"] = app.world().tweens.count() - tweensBefore;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ResolveChainMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
