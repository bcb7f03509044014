#include "app/Game.h"

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <iostream>

#include "app/Driver.h"
#include "app/GameScene.h"
#include "engine/App.h"
#include "engine/Log.h"

namespace app {

bool parseWindowSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    if (!parseInt(s.substr(0, x), w) || !parseInt(s.substr(x + 1), h)) return false;
    return w >= 90 && h >= 160 && w <= 8192 && h <= 8192;
}

void buildGame(engine::App& app, const GameOptions&) {
    engine::World::Scope scope(app.world());
    buildGameScene(app.world());
}

void registerGameCommands(Driver&) {}

int runGame(const GameOptions& options) {
    engine::AppOptions ao;
    ao.headless = options.headless;
    ao.windowW = options.windowW;
    ao.windowH = options.windowH;
    ao.seed = options.seed ? options.seed
                           : static_cast<uint64_t>(
                                 std::chrono::steady_clock::now().time_since_epoch().count());
    engine::App app(ao);
    if (!options.headless) {
        if (!app.openWindow()) {
            std::cerr << "zorbly: no display to open a window on; run with --headless "
                         "(and --script FILE) instead"
                      << std::endl;
            return 1;
        }
    }
    buildGame(app, options);
    if (!options.headless) {
        app.onKey = [&app](int key) {
            if (key == SDLK_ESCAPE) app.quit();
        };
        return app.runWindow();
    }
    Driver driver(app, std::cout, std::cerr);
    registerGameCommands(driver);
    if (options.script.empty()) return 0;
    if (options.script == "-") return driver.run(std::cin);
    std::ifstream in(options.script);
    if (!in) {
        std::cerr << "error: 0: cannot open script " << options.script << std::endl;
        return 2;
    }
    return driver.run(in);
}

}  // namespace app
