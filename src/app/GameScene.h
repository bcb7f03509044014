#pragma once
namespace engine {
class World;
}
namespace app {
/// The game scene: background, board, launcher, the game screen's touch surface.
void buildGameScene(engine::World& world);
/// Start play once the scene has run its first frame.
void startFirstGame(engine::World& world);
}  // namespace app
