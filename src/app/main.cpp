// zorbly: the game in a window, or headless under the automation driver.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>

#include "app/Game.h"

int main(int argc, char** argv) {
    CLI::App cli{"Zorbly: shoot numbered blocks up into the board; equal neighbours merge."};
    app::GameOptions opt;
    std::string window = "540x960";
    cli.add_option("--data-dir", opt.dataDir,
                   "Folder for the player's settings and saves (default: the per-user folder)");
    cli.add_option("--seed", opt.seed, "Seed of the game's random numbers (default: from the clock)");
    cli.add_flag("--headless", opt.headless, "Run without a window or sound device");
    cli.add_option("--script", opt.script,
                   "Automation script to run headless, one command per line ('-' reads stdin)");
    cli.add_option("--window", window, "Window size WxH (default 540x960)");
    CLI11_PARSE(cli, argc, argv);

    if (!app::parseWindowSize(window, opt.windowW, opt.windowH)) {
        std::cerr << "zorbly: --window takes WxH, for example 540x960" << std::endl;
        return 2;
    }
    if (!opt.script.empty() && !opt.headless) {
        std::cerr << "zorbly: --script runs headless; add --headless" << std::endl;
        return 2;
    }
    return app::runGame(opt);
}
