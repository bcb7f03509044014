#include "app/GameScene.h"

#include "data/GameData.h"
#include "engine/Sprite.h"
#include "engine/World.h"
#include "engine/render/Mesh.h"
#include "engine/ui/UINode.h"
#include "gameplay/BoardParts.h"
#include "gameplay/Constant.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"

namespace app {

using namespace engine;

void buildGameScene(World& world) {
    GameData::OnCreate();
    Node& root = world.root();
    root.add<ShootManager>();
    auto* gm = root.add<GameManager>();

    // The launcher: a soft disc the waiting block rests on, and its label.
    auto* launcher = root.add<SpriteRenderer>("Launcher", shapes::circle(0.78f, 40));
    launcher->setPosition({Constant::PREVIEW_POS_X, Constant::PREVIEW_POS_Y, 0});
    launcher->color = Color(1, 1, 1, 0.06f);
    launcher->sortingOrder = -30;
    auto* ring = root.add<SpriteRenderer>("LauncherRing", shapes::ring(0.78f, 0.05f, 48));
    ring->setPosition({Constant::PREVIEW_POS_X, Constant::PREVIEW_POS_Y, 0});
    ring->color = Color(1, 1, 1, 0.18f);
    ring->sortingOrder = -29;
    auto* label = root.add<PreviewText>();
    label->setPosition({0, Constant::PREVIEW_POS_Y - 1.05f, 0});
    label->color.a = 0.7f;

    // The game screen carries the board's touch surface until the screens arrive.
    auto* game = world.canvas().add<UINode>("Game");
    game->stretch();
    game->raycastTarget = true;
    game->onPointerDown = [gm] { gm->OnPointerDown(); };
    game->onDrag = [gm] { gm->OnPointerDrag(); };
    game->onPointerUp = [gm] { gm->OnPointerUp(); };
}

void startFirstGame(World& world) {
    World::Scope scope(world);
    // Until the play states arrive, a Classic game starts straight in play.
    if (auto* gm = GameManager::TryInstance()) gm->StartNewGame();
}

}  // namespace app
