#pragma once
// A replay file read back: its first line (how the game started) and its action lines, each
// checked before anything is played, so a damaged or hostile file is refused with a reason.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/Constant.h"

namespace app {

/// A file larger than this is refused (the game writes at most 256 KiB).
inline constexpr size_t kMaxReplayBytes = 1 << 20;

struct ReplayLine {
    int step = 0;
    double t = 0;      ///< game seconds since the game began
    std::string kind;  ///< shot, hammer, spanner, doubleBlock, continue, doubleChance,
                       ///< restart, mode, lost, cut
    int col = -1, row = -1, col2 = -1, row2 = -1;
    std::string to;     ///< the mode a mode switch went to
    std::string paid;   ///< what paid for a continue: video, diamonds, or empty (not said)
    double number = 0;  ///< the bigger block a game began from
    std::string hash;   ///< the board and score after it
    /// A Time game's (version 2): the fixed steps the board had sunk on when it came, and
    /// the board's row offset then; -1 when the line has none.
    int sinkSteps = -1;
    float rowOffset = 0;
    /// Remote values that arrived before it (the keys that changed); null when none did.
    nlohmann::json remote;
    /// The fields that must come out the same when the game is played again.
    bool sameAs(const ReplayLine& o) const;
    std::string describe() const;
};

struct Replay {
    int version = 0;
    Gamemode mode = Gamemode::Classic;
    uint64_t seed = 0;
    uint64_t draws = 0;
    double startHighest = 0, startScore = 0;
    int64_t clock = 0;
    nlohmann::json remote = nlohmann::json::object();
    nlohmann::json player = nlohmann::json::object();
    /// The diamonds and free boosters at the start (version 2); without one, -1.
    int diamonds = -1, hammers = -1, spanners = -1;
    /// The saved game a restored game began from (null: a new game).
    nlohmann::json saved;
    std::vector<ReplayLine> lines;
};

/// Read `text` as a replay; false with the reason in `why` (the line it is on).
bool parseReplay(const std::string& text, Replay& out, std::string& why);
/// Read the file; false with the reason in `why`.
bool readReplay(const std::filesystem::path& file, Replay& out, std::string& why);

}  // namespace app
