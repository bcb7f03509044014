#pragma once
namespace engine {
class World;
}
namespace app {
/// The game scene: background, board, launcher.
void buildGameScene(engine::World& world);
}  // namespace app
