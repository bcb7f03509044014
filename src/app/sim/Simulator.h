#pragma once
// The balancing simulator: whole games played by a bot through the real game code, each in a
// fresh headless world, on several worker threads.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/sim/Bot.h"
#include "core/Constant.h"

class GameManager;

namespace app {
class Driver;
struct Replay;
}  // namespace app

namespace app::sim {

/// The seed of game `index` of a run seeded with `runSeed`: runSeed * 1000003 + index
/// (modulo 2^64), the same whatever the number of jobs.
uint64_t gameSeed(uint64_t runSeed, int index);

struct SimOptions {
    int games = 100;
    Gamemode mode = Gamemode::Classic;
    uint64_t seed = 1;
    int jobs = 1;
    BotKind bot = BotKind::Greedy;
    /// Game seconds the bot waits between shots in Time mode.
    float think = 0.5f;
    /// Parent folder of the worlds' data folders (empty: the system's temporary folder).
    std::string dataDir;
    /// A game that reaches this many shots is stopped and reported as capped.
    int maxShots = 5000;
    /// Play every frame, as a player's game runs. Without it every step is applied at once
    /// and the clock jumps from one timed end to the next; the report is the same but for
    /// speed and game time.
    bool frames = false;
    /// Print a progress bar on standard error (only honoured when it is a terminal).
    bool progress = false;
    /// The bot also takes what a keen player takes: every continue it is offered (twice a
    /// game at most), every double chance, and a hammer or a spanner when a column fills up.
    bool offers = false;
    /// Write the replay of every game into this folder (`game-NNNN.jsonl`); empty: none.
    std::string replays;
    /// Play this replay's actions instead of a bot's (its world seed, mode and remote values
    /// too); the game's own replay of it comes back in `GameResult::replayed`.
    const Replay* replay = nullptr;
    /// Play in a window at the speed of a player's game (with `frames`): Space pauses, + and
    /// - double and halve the speed. A closed window ends the game.
    bool watch = false;
    /// Test seam: runs when a game has ended and its end screens were served.
    std::function<void(Driver&, GameManager&, int game)> afterGame;
    /// Test seam: runs after every settled shot, before the invariants are checked, with the
    /// game's index and the shot's number (1 = the first shot).
    std::function<void(GameManager&, int game, int shot)> afterShot;
};

struct Violation {
    int game = 0;
    int shot = 0;  ///< 0: before the first shot
    std::string what;
};

/// How a game ended.
enum class GameEnd { Over, Capped, Stalled, Broken };
const char* endName(GameEnd e);

struct GameResult {
    int index = 0;
    uint64_t seed = 0;
    int shots = 0;
    double gameSeconds = 0;
    double score = 0;
    double highestNum = 0;
    int rangeRises = 0;
    GameEnd end = GameEnd::Over;
    /// The steps that asked for each popup (an ad break: each time it came to be asked for).
    std::map<std::string, int> requested;
    /// Popups that opened, by name.
    std::map<std::string, int> opened;
    std::vector<Violation> violations;
    double cpuSeconds = 0;  ///< thread CPU time the game took (not reproducible)
    /// When playing a replay: the replay the game wrote as it played it again, and the
    /// driver's dump at its end.
    std::string replayed;
    std::string finalDump;
};

/// Play one game in a fresh world whose data folder is `dataFolder` (created and left to the
/// caller to remove).
GameResult playGame(const SimOptions& options, int index, const std::string& dataFolder);

struct SimRun {
    std::vector<GameResult> games;  ///< by game index
    double wallSeconds = 0;
    int jobs = 1;
};

/// Play every game of the run on `options.jobs` threads.
SimRun runSim(const SimOptions& options);

}  // namespace app::sim
