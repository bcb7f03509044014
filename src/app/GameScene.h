#pragma once
namespace engine {
class World;
}
namespace app {
/// The game scene: background, board, launcher, the game screen's touch surface.
void buildGameScene(engine::World& world);
}  // namespace app
