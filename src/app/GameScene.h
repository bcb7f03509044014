#pragma once
namespace engine {
class World;
}
namespace app {
/// The game scene: background, board, launcher, the game screen's touch surface.
void buildGameScene(engine::World& world);
/// Stand-ins for the screens the window does not have yet.
void useWindowStandIns(engine::World& world);
}  // namespace app
