#pragma once
// What a crash report tells about the game besides the crash: the screen on top and the game
// in progress, kept current for the crash handler.
namespace engine {
class World;
}

namespace app {

/// Install the crash handler for this process (reports in the data folder) and keep its
/// screen and game up to date from the world's frames. A process runs one world at a time.
void watchForCrashes(engine::World& world);

}  // namespace app
