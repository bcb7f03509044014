#pragma once
// The replay of the game in progress: its start and every action the player took, one JSON
// line each, kept in the data folder as it goes. With one deterministic rules step a whole
// game is small, and a replay of it reproduces it (`zorbly replay`).
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gameplay {

struct PlayModel;

/// The format's version, the first member of a replay's first line. Version 2 adds the Time
/// board's fixed steps and row offset to every line (version 1 files are still read).
inline constexpr int kReplayVersion = 2;

/// A short hash of the board and the score: the checkpoint every action line carries.
std::string boardHash(const PlayModel& play);

/// Where and how a world keeps its replays; registered in the world's services.
struct ReplaySettings {
    /// The folder the replays go to; empty: none are kept.
    std::filesystem::path folder;
    /// The newest replays kept in `folder`; 0 keeps all.
    int keep = 20;
    /// A replay stops growing at this size; a last line says it was cut.
    size_t maxBytes = 256 * 1024;
    /// Rewrite the file after every action (a player's game); else only at the game's end
    /// and when `flush` is called (the simulator, which plays thousands of shots a second).
    bool writeEachAction = true;
    /// Who played: copied into the first line, so the replay can be played the same way.
    nlohmann::json player = {{"kind", "game"}};
    /// The name of the next replay file; empty: the next free `replay-NNNNNN.jsonl`.
    std::string nextName;
    /// The replay of every game this world played is also kept here (the simulator's report).
    bool collect = false;
    std::vector<std::string> collected;

    static ReplaySettings& of();  ///< the current world's
};

class ReplayRecorder {
  public:
    /// A new game begins at game time `now`. `start` names how (the mode, the number and
    /// score it starts from); the recorder adds the seed and draws of the rules' generator,
    /// the remote values and the wall clock.
    void begin(const PlayModel& play, nlohmann::json start, double now);
    /// An action the player took: `kind` with its fields. Its hash is the board's when the
    /// next action comes (or the game ends), once everything it caused has settled. Remote
    /// values that arrived since the last action ride on it (`remote`: the keys that changed).
    void action(const PlayModel& play, const char* kind, nlohmann::json fields, double now);
    /// A checkpoint that is no action (the game was lost).
    void mark(const PlayModel& play, const char* kind, double now);
    /// Finish the open line with the board as it is and write the file.
    void flush(const PlayModel& play);
    /// The whole replay as it stands, the open line hashed with the board as it is.
    std::string text(const PlayModel& play) const;
    /// Actions recorded in this game.
    int actions() const { return step_; }
    /// This game is being recorded.
    bool recording() const { return active_; }
    /// Goes up whenever the replay changes.
    int revision() const { return revision_; }
    const std::filesystem::path& file() const { return file_; }

    /// The newest replay in `folder`, or an empty path.
    static std::filesystem::path latest(const std::filesystem::path& folder);

  private:
    void close(const PlayModel& play);
    void write();
    std::string header_;
    std::vector<std::string> lines_;
    nlohmann::ordered_json open_;  ///< the last action, waiting for its hash
    nlohmann::json remote_;        ///< the remote values as the replay last gave them
    size_t bytes_ = 0;
    bool active_ = false;
    bool full_ = false;
    bool ended_ = false;  ///< a restart or a mode switch ended the game: nothing follows
    bool dirty_ = false;
    bool pruned_ = false;    ///< the folder was cut to the newest games once this game's file came
    bool timeMode_ = false;  ///< lines carry the Time board's clock
    int step_ = 0;
    int revision_ = 0;
    double startTime_ = 0;
    std::filesystem::path file_;
};

}  // namespace gameplay
