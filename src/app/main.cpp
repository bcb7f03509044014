// zorbly: the game in a window, or headless under the automation driver; `zorbly sim` plays
// whole games with a bot and reports on them.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "app/Game.h"
#include "app/ReplayCommand.h"
#include "app/sim/Report.h"
#include "platform/Clock.h"

#ifdef ZORBLY_CRASH_FOR_TEST
#include <csignal>
#include <stdexcept>

#include "engine/Log.h"

namespace {
// Test builds only: the game dies here, in a function of its own that its report must name.
[[gnu::noinline]] void CrashForTest(const std::string& kind) {
    engine::logLine("Crash for test: " + kind);
    if (kind == "segv") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (kind == "abort") std::abort();
    if (kind == "fpe") std::raise(SIGFPE);
    if (kind == "bus") std::raise(SIGBUS);
    if (kind == "ill") std::raise(SIGILL);
    throw std::runtime_error("crash for test");  // uncaught: std::terminate
}
}  // namespace
#endif

int main(int argc, char** argv) {
    CLI::App cli{"Zorbly: shoot numbered blocks up into the board; equal neighbours merge."};
    app::GameOptions opt;
    std::string window = "540x960";
    cli.add_option("--data-dir", opt.dataDir,
                   "Folder for the player's settings and saves (default: the per-user folder)");
    cli.add_option("--seed", opt.seed,
                   "Seed of the game's random numbers (default: from the clock)");
    cli.add_flag("--headless", opt.headless, "Run without a window or sound device");
    cli.add_option("--script", opt.script,
                   "Automation script to run headless, one command per line ('-' reads stdin)");
    bool loading = false;
    cli.add_flag("--loading-scene", loading,
                 "Headless runs start in the loading scene too, as windowed runs always do");
    cli.add_option("--window", window, "Window size WxH (default 540x960)");
    cli.add_option("--config", opt.configFile,
                   "Configuration file of account values and stand-ins (default: the shipped one)");
    cli.add_option("--remote-config", opt.remoteConfig,
                   "Address of the remote configuration for this run (http://, https:// or "
                   "file://; default: the configuration file's)");

    std::string clock;
    cli.add_option("--clock", clock,
                   "Start the wall clock the daily features read at this UTC time "
                   "(2026-12-24T00:00:05Z); it stands still until a script moves it");
    cli.add_flag("--quit-after-first-frame", opt.quitAfterFirstFrame,
                 "Quit once the window's first frame is shown (for timing the start-up)");

#ifdef ZORBLY_CRASH_FOR_TEST
    std::string crashKind;
    cli.add_option("--crash-for-test", crashKind,
                   "Test builds: crash after the script (segv, abort, fpe, bus, ill, throw)")
        ->check(CLI::IsMember({"segv", "abort", "fpe", "bus", "ill", "throw"}));
#endif

    app::sim::SimOptions sim;
    std::string mode = "classic", bot = "greedy";
    bool json = false;
    CLI::App* simCmd = cli.add_subcommand(
        "sim", "Play whole games with a bot in headless worlds and report on them");
    simCmd->add_option("--games", sim.games, "Number of games (default 100)")
        ->check(CLI::NonNegativeNumber);
    simCmd->add_option("--mode", mode, "classic or time (default classic)")
        ->check(CLI::IsMember({"classic", "time"}));
    simCmd->add_option("--seed", sim.seed,
                       "Seed of the run; game i uses seed*1000003+i (default 1)");
    simCmd->add_option("--jobs", sim.jobs, "Worker threads, each playing whole games (default 1)")
        ->check(CLI::PositiveNumber);
    simCmd->add_option("--bot", bot, "greedy or random (default greedy)")
        ->check(CLI::IsMember({"greedy", "random"}));
    simCmd
        ->add_option("--think", sim.think, "Game seconds between shots in time mode (default 0.5)")
        ->check(CLI::NonNegativeNumber);
    simCmd->add_flag("--json", json, "Write the report as one JSON object");
    simCmd->add_flag("--frames", sim.frames,
                     "Play every frame of every animation (default: apply each step at once)");
    simCmd->add_option("--data-dir", sim.dataDir,
                       "Parent of the games' temporary data folders (default: the temp folder)");
    simCmd->add_option("--replays", sim.replays,
                       "Write the replay of every game into this folder (game-NNNN.jsonl)");
    simCmd->add_flag("--offers", sim.offers,
                     "The bot takes continues and double chances and uses boosters");

    app::ReplayRunOptions replay;
    CLI::App* replayCmd =
        cli.add_subcommand("replay", "Play a replay file again headless and print its end");
    replayCmd->add_option("files", replay.files, "Replay files (.jsonl)")->required();
    replayCmd->add_flag("--json", replay.json, "Print the final dump as one JSON line");
    replayCmd->add_flag("--check", replay.check,
                        "Exit 1 at the first checkpoint whose board or score differs");
    bool watch = false;
    replayCmd->add_flag("--watch", watch,
                        "Play it in the window at a player's speed (Space pauses, + and - "
                        "double and halve the speed)");
    CLI11_PARSE(cli, argc, argv);

    if (replayCmd->parsed()) {
        if (watch) {
            int status = 0;
            for (const std::string& f : replay.files)
                if ((status = app::watchReplay(f, std::cerr)) != 0) break;
            return status;
        }
        return app::runReplay(replay, std::cout, std::cerr);
    }

    if (simCmd->parsed()) {
        sim.mode = mode == "time" ? Gamemode::Time : Gamemode::Classic;
        app::sim::parseBot(bot, sim.bot);
        sim.progress = true;
        return app::sim::runAndReport(sim, json, std::cout);
    }

    if (!app::parseWindowSize(window, opt.windowW, opt.windowH)) {
        std::cerr << "zorbly: --window takes WxH, for example 540x960" << std::endl;
        return 2;
    }
    if (!opt.script.empty() && !opt.headless) {
        std::cerr << "zorbly: --script runs headless; add --headless" << std::endl;
        return 2;
    }
    if (!clock.empty()) {
        int64_t t = 0;
        if (!platform::parseIsoUtc(clock, t)) {
            std::cerr << "zorbly: --clock takes a UTC time like 2026-12-24T00:00:05Z" << std::endl;
            return 2;
        }
        opt.clock = t;
    }
    opt.loadingScene = loading || !opt.headless;
    opt.crashReports = true;
#ifdef ZORBLY_CRASH_FOR_TEST
    if (!crashKind.empty()) opt.afterScript = [crashKind] { CrashForTest(crashKind); };
#endif
    return app::runGame(opt);
}
