#pragma once
namespace engine {
class World;
}
namespace app {
/// The skins' ties to the player's profile. Whatever first asks for the skins (the loading
/// scene's popup look does) must find these, or the stored skin is never read.
void provideSkinHooks();
/// The game scene: background, board, launcher, the game screen's touch surface.
void buildGameScene(engine::World& world);
}  // namespace app
