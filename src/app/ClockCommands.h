#pragma once
// Driver commands that move the wall clock the game's daily features read.
namespace app {
class Driver;
/// `clock set ISO-UTC`, `clock advance SECONDS`, and the dump's "clock".
void registerClockCommands(Driver& driver);
}  // namespace app
