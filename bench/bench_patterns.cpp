// What "Patterns" costs a frame: a full board of 35 different numbers, the waiting block and
// its hint, drawn by the software renderer at 540 x 960 with the option off (0) and on (1).
// Reports the frame's triangles too.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/Driver.h"
#include "app/Game.h"
#include "engine/App.h"
#include "engine/World.h"
#include "engine/render/SdlRenderer.h"
#include "skins/SkinManager.h"

namespace {

void BM_BoardFrame(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("zorbly-bench-patterns-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    app::GameOptions go;
    go.clock = 1798106400;
    go.dataDir = folder.string();
    go.memorySettings = true;
    go.tutorialDone = true;
    auto game = app::makeHeadlessGame(go, 5);
    std::ostringstream out, err;
    app::Driver driver(*game, out, err);
    app::registerGameCommands(driver);
    // Past the day's popup at home, onto the board.
    driver.execute("wait 0.3");
    driver.execute("closeall");
    std::string board = "wait 0.5\ntap Home/OnPlayClicked\nwait 0.5\ntaptoplay\n";
    for (int k = 0; k < 35; ++k)
        board += "cell " + std::to_string(k % 5) + " " + std::to_string(k / 5) + " " +
                 std::to_string(1ull << (k + 1)) + "\n";
    board += "preview 128\naim 2\nwait 0.3\n";
    std::istringstream in(board);
    if (driver.run(in) != 0) state.SkipWithError(err.str().c_str());

    engine::World& world = game->world();
    engine::World::Scope scope(world);
    SkinManager::instance().SetPatterns(state.range(0) != 0);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        engine::SdlRenderer renderer(sdl);
        const engine::Viewport vp = engine::Viewport::fit(540, 960);
        engine::DrawList list;
        for (auto _ : state) {
            list.commands.clear();
            world.buildDrawList(list);
            renderer.draw(list, vp);
        }
        size_t triangles = 0;
        for (const auto& c : list.commands)
            if (c.mesh) triangles += c.mesh->indices.size() / 3;
        state.counters["triangles"] = static_cast<double>(triangles);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    game.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_BoardFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
