#pragma once
// Automation-driver commands and dump fields of the board.
namespace app {
class Driver;
void registerBoardCommands(Driver& driver);
}  // namespace app
