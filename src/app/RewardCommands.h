#pragma once
// The spin wheel, the piggy bank and the skins in the driver's dump.
namespace app {
class Driver;
/// "wheel" (spins left today, spinning, the prize the wheel stopped on or null), "piggy"
/// (amount, ready, seconds left before a ready bank is emptied) and "skins" (each skin's id,
/// price and state: locked, owned or current).
void registerRewardCommands(Driver& driver);
}  // namespace app
