#pragma once
// The daily features in the driver's dump.
namespace app {
class Driver;
/// "quests" (the day's five: id, progress, target, claimed) and "dailyReward" (the next day
/// index and whether it can be claimed now).
void registerDailyCommands(Driver& driver);
}  // namespace app
