#include "app/ReplayCommand.h"

#include <stdlib.h>

#include <filesystem>
#include <ostream>

#include "app/Driver.h"
#include "app/ReplayFile.h"
#include "app/sim/Simulator.h"

namespace app {

namespace fs = std::filesystem;

namespace {
/// The first line where the game played again parts from the file; trailing lines that end
/// the game from outside (a restart, a mode switch, a cut) have nothing to compare with.
void compare(const Replay& want, const Replay& got, ReplayOutcome& o) {
    size_t n = want.lines.size();
    while (n > 0 && (want.lines[n - 1].kind == "restart" || want.lines[n - 1].kind == "mode" ||
                     want.lines[n - 1].kind == "cut"))
        --n;
    for (size_t i = 0; i < n; ++i) {
        const ReplayLine& w = want.lines[i];
        ++o.steps;
        if (i >= got.lines.size()) {
            o.firstDifference = std::max(1, w.step);
            o.difference = "the game ended before " + w.describe();
            return;
        }
        const ReplayLine& g = got.lines[i];
        if (!w.sameAs(g)) {
            o.firstDifference = std::max(1, w.step);
            ReplayLine same = g;
            same.hash = w.hash;
            ReplayLine placed = g;
            placed.sinkSteps = w.sinkSteps, placed.rowOffset = w.rowOffset;
            if (w.sameAs(placed))
                o.difference = "the Time board after " + w.kind +
                               " stands elsewhere (the file has " + std::to_string(w.sinkSteps) +
                               " steps to " + std::to_string(w.rowOffset) + ", the game made " +
                               std::to_string(g.sinkSteps) + " to " + std::to_string(g.rowOffset) +
                               ")";
            else if (w.sameAs(same))
                o.difference = "the board or score after " + w.kind + " differs (the file has " +
                               w.hash + ", the game made " + g.hash + ")";
            else
                o.difference = "expected " + w.describe() + ", played " + g.describe();
            return;
        }
    }
    if (got.lines.size() > n) {
        o.firstDifference = std::max(1, got.lines[n].step);
        o.difference = "the game went on with " + got.lines[n].describe();
    }
}
}  // namespace

namespace {
/// The simulator plays a replay as its game was played: a simulated game with the bot's
/// pauses and frames, a player's by the times of its actions.
sim::SimOptions optionsFor(const Replay& replay) {
    sim::SimOptions opt;
    opt.mode = replay.mode;
    opt.replay = &replay;
    const nlohmann::json& p = replay.player;
    opt.frames = p.value("frames", true) == true;
    if (auto it = p.find("think"); it != p.end() && it->is_number()) {
        const double think = it->get<double>();
        if (think >= 0 && think <= 60) opt.think = static_cast<float>(think);
    }
    return opt;
}
}  // namespace

int watchReplay(const std::string& file, std::ostream& err) {
    Replay replay;
    std::string why;
    if (!readReplay(file, replay, why)) {
        err << "zorbly replay: " << file << ": " << why << std::endl;
        return 2;
    }
    sim::SimOptions opt = optionsFor(replay);
    opt.frames = true;
    opt.watch = true;
    std::string folder = (fs::temp_directory_path() / "zorbly-replay-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        err << "zorbly replay: cannot create a data folder" << std::endl;
        return 1;
    }
    sim::GameResult r = sim::playGame(opt, 0, folder + "/game");
    std::error_code ec;
    fs::remove_all(folder, ec);
    for (const auto& v : r.violations)
        if (v.what.find("window was closed") == std::string::npos) {
            err << "zorbly replay: " << v.what << std::endl;
            return 1;
        }
    return 0;
}

ReplayOutcome playReplay(const std::string& file) {
    ReplayOutcome o;
    Replay replay;
    if (!readReplay(file, replay, o.error)) return o;
    o.readable = true;
    sim::SimOptions opt = optionsFor(replay);
    std::string folder = (fs::temp_directory_path() / "zorbly-replay-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        o.readable = false;
        o.error = "cannot create a data folder in " + fs::temp_directory_path().string();
        return o;
    }
    sim::GameResult r = sim::playGame(opt, 0, folder + "/game");
    std::error_code ec;
    fs::remove_all(folder, ec);
    o.finalDump = r.finalDump;
    o.score = r.score;
    Replay played;
    std::string why;
    if (!parseReplay(r.replayed, played, why)) {
        o.firstDifference = 1;
        o.difference = "the game played again wrote no replay (" + why + ")";
        return o;
    }
    compare(replay, played, o);
    if (!o.firstDifference && !r.violations.empty()) {
        o.firstDifference = std::max(1, r.violations.front().shot);
        o.difference = r.violations.front().what;
    }
    return o;
}

namespace {
int report(const ReplayOutcome& o, const std::string& file, const ReplayRunOptions& options,
           std::ostream& out, std::ostream& err);
}  // namespace

void registerReplayCommand(Driver& driver) {
    driver.addCommand("replay", [&driver](const std::vector<std::string>& args) -> std::string {
        if (args.size() != 1) return "usage: replay FILE";
        const ReplayOutcome o = playReplay(args[0]);
        if (!o.readable) return echo(args[0]) + ": " + o.error;
        if (o.firstDifference)
            return "step " + std::to_string(o.firstDifference) + ": " + o.difference;
        driver.out() << o.finalDump << std::endl;
        return "";
    });
}

int runReplay(const ReplayRunOptions& options, std::ostream& out, std::ostream& err) {
    int status = 0;
    for (const std::string& file : options.files) {
        const ReplayOutcome o = playReplay(file);
        if (!o.readable) {
            err << "zorbly replay: " << file << ": " << o.error << std::endl;
            return 2;
        }
        status = std::max(status, report(o, file, options, out, err));
    }
    return status;
}

namespace {
int report(const ReplayOutcome& o, const std::string& file, const ReplayRunOptions& options,
           std::ostream& out, std::ostream& err) {
    if (options.json)
        out << o.finalDump << std::endl;
    else
        out << file << ": " << o.steps << " checkpoints, final score "
            << static_cast<long long>(o.score) << std::endl;
    if (o.firstDifference) {
        err << "zorbly replay: " << file << ": step " << o.firstDifference << ": " << o.difference
            << std::endl;
        if (options.check) return 1;
    } else if (options.check) {
        out << "replay: every checkpoint matches" << std::endl;
    }
    return 0;
}
}  // namespace

}  // namespace app
