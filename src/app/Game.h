#pragma once
// Putting the game together: the world, its services and the game scene, in a window or
// headless under the driver.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class App;
class World;
}  // namespace engine

namespace app {

class Driver;

struct GameOptions {
    std::string dataDir;
    uint64_t seed = 0;  ///< 0: from the clock
    bool headless = false;
    std::string script;
    int windowW = 540, windowH = 960;
    /// Keep the player's settings in memory instead of the data folder's database: for
    /// throwaway worlds (the simulator) that would only create and delete it again.
    bool memorySettings = false;
    /// Store the finished tutorial before the scene starts, so play begins at once (the
    /// simulator, benchmarks and tests that are not about the tutorial).
    bool tutorialDone = false;
    /// The configuration file (account values, stand-ins' settings); empty: the shipped one.
    std::string configFile;
    /// Replaces the configuration file's remote configuration address for this run.
    std::string remoteConfig;
    /// Start the analytics and remote configuration services (files in the data folder, their
    /// worker threads); off for throwaway worlds.
    bool services = true;
    /// Start in the loading scene, which holds the game scene back until consent, the remote
    /// configuration and the version check allow it (windowed runs; `--loading-scene`).
    bool loadingScene = false;
    /// The wall clock the world starts from (seconds since 1970, UTC), set before the first
    /// frame so start-up's daily features read it; it then stands still until a script moves
    /// it (`--clock`). Unset: the system clock.
    std::optional<int64_t> clock;
    /// Window: quit as soon as the first frame is on screen, for timing the start-up.
    bool quitAfterFirstFrame = false;
    /// Write a crash report into the data folder when the process dies of a fatal signal or
    /// an uncaught exception (the game program; never in-process test worlds).
    bool crashReports = false;
    /// Keep the replays of the last games in the data folder's `replays/`.
    bool replays = true;
    /// Runs after a script's last command, with the world still up (test builds crash here).
    std::function<void()> afterScript;
};

bool parseWindowSize(const std::string& s, int& w, int& h);

/// Build the game scene into the app's world (services, screens, board).
void buildGame(engine::App& app, const GameOptions& options);
/// A headless game world with no sound device, built and through its first frame: what the
/// driver, the simulator, tests and benchmarks all start from.
std::unique_ptr<engine::App> makeHeadlessGame(GameOptions options, uint64_t seed);
/// The same world in a window (no sound device), stepped by its caller: false-y when there
/// is no display.
std::unique_ptr<engine::App> makeWindowedGame(GameOptions options, uint64_t seed);
/// Register the game's driver commands and dump fields.
void registerGameCommands(Driver& driver);
/// Run the game as the options say; returns the process exit status.
int runGame(const GameOptions& options);

}  // namespace app
