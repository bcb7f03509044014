#pragma once
// Reading a saved game in progress: every member is checked against what the game itself can
// write, so that a damaged or foreign text can never put a number on the board that no merge
// makes. A damaged member is left out (a block) or takes its default (everything else), and
// is named for the one log line of the restore.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gameplay {

struct SavedGame {
    struct Block {
        int col = 0;
        int row = 0;
        double num = 0;  ///< a regular number or -1; unused for a diamond block
        bool isCoin = false;
    };

    double score = 0;
    double highestNum = 0;
    float gameDuration = 0;
    int hammerCount = 0;
    int spannerCount = 0;
    int reviveCount = 0;
    bool canRevive = true;
    /// The waiting number and the one after it; 0 when damaged, for the bottom of the range
    /// that the restored board sets.
    double currentNum = 2;
    double nextNum = 2;
    /// At most one per cell of a settled board, in the order of the text.
    std::vector<Block> blocks;
    /// What was damaged, one short note each ("score", "blocks[3].index", ...).
    std::vector<std::string> damaged;
};

/// Check and read a saved game's members (current and older forms).
SavedGame ReadSavedGame(const nlohmann::ordered_json& text);

/// The single log line for a restore's damage; empty when nothing was damaged.
std::string DamageLine(const std::vector<std::string>& damaged);

/// A stored highest number is 0 (nothing merged yet) or a power of two up to 2^309 (the
/// stand-in after the infinite block).
bool IsStoredHighest(double v);

}  // namespace gameplay
