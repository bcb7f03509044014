#pragma once
// `zorbly replay FILE`: play a replay again in a headless world, print its end, and with
// `check` compare every checkpoint with the one the file holds.
#include <iosfwd>
#include <string>
#include <vector>

namespace app {

struct ReplayRunOptions {
    std::vector<std::string> files;
    bool json = false;   ///< print the final dump as one JSON line
    bool check = false;  ///< exit 1 at the first checkpoint that differs
};

/// Play each file in turn. Exit status: 0, 1 when a checkpoint differs (with `check`), 2 when
/// a file is refused.
int runReplay(const ReplayRunOptions& options, std::ostream& out, std::ostream& err);

struct ReplayOutcome {
    bool readable = false;
    std::string error;        ///< why the file was refused
    int steps = 0;            ///< checkpoints compared
    int firstDifference = 0;  ///< the step of the first checkpoint that differs; 0: none
    std::string difference;   ///< what differs there
    std::string finalDump;
    double score = 0;
};

/// Play the replay in `file` again and compare it.
ReplayOutcome playReplay(const std::string& file);

/// `zorbly replay --watch FILE`: the replay in a window at a player's speed (Space pauses,
/// + and - change the speed); exit status 2 when the file is refused, 1 without a display.
int watchReplay(const std::string& file, std::ostream& err);

class Driver;
/// The driver's `replay FILE`: plays the replay in a world of its own and prints that world's
/// final dump; a refused file or a checkpoint that differs is the command's error.
void registerReplayCommand(Driver& driver);

}  // namespace app
