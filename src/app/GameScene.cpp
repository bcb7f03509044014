#include "app/GameScene.h"

#include "engine/Sprite.h"
#include "engine/World.h"
#include "engine/render/Mesh.h"
#include "gameplay/Constant.h"

namespace app {

using namespace engine;

void buildGameScene(World& world) {
    world.camera.background = Color::hex(0x1d2346);
    Node& root = world.root();
    for (int c = 0; c < Constant::MAX_COLLUMN; ++c) {
        float x = c * Constant::ROW_WIDTH - 2.8f + 0.56f;
        auto* line = root.add<SpriteRenderer>("VerticalLine", shapes::rect(0.05f, 9.3f));
        line->setLocalPosition({x, -0.286f, 0});
        line->color = Color::hex(0x39427a);
    }
    auto* launcher = root.add<SpriteRenderer>("Launcher", shapes::ring(0.7f, 0.08f));
    launcher->setLocalPosition({Constant::PREVIEW_POS_X, Constant::PREVIEW_POS_Y, 0});
    launcher->color = Color::hex(0x6c76c9);
}

}  // namespace app
