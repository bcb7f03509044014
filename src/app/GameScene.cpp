#include "app/GameScene.h"

#include "ads/StateAdbreak.h"
#include "data/GameData.h"
#include "engine/Sprite.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/render/Mesh.h"
#include "engine/ui/UINode.h"
#include "gameplay/BoardParts.h"
#include "gameplay/Constant.h"
#include "gameplay/GameHooks.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "progression/SkinManager.h"
#include "screens/ScreenLinks.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"

namespace app {

using namespace engine;

void buildGameScene(World& world) {
    GameData::OnCreate();
    // The skins read and write the profile; hooks first, then the manager.
    SkinHooks& skinHooks = SkinManager::hooks();
    skinHooks.getStoredSkin = [] { return GameData::GetCurrentSkin(); };
    skinHooks.storeSkin = [](const std::string& id) { GameData::SetCurrentSkin(id); };
    skinHooks.isUnlocked = [](const std::string& id) { return GameData::IsSkinUnlocked(id); };
    skinHooks.isNewUnlock = [](const std::string& id) { return GameData::IsNewUnlock(id); };
    skinHooks.unlock = [](const std::string& id) { GameData::UnlockSkin(id); };
    skinHooks.onThemeChanged = [] {
        if (StateManager* s = StateManager::instance()) s->UpdateTheme();
    };
    SkinManager::instance();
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

    // Screens and popups; the game screen carries the board's touch surface.
    StateManager& sm = StateManager::Create(world);
    sm.AddPopup<AFramework::Ads::StateAdbreak>();
    UINode* touch = sm.stateGame->touchSurface();
    touch->onPointerDown = [gm] { gm->OnPointerDown(); };
    touch->onDrag = [gm] { gm->OnPointerDrag(); };
    touch->onPointerUp = [gm] { gm->OnPointerUp(); };
    auto& hooks = ScreenHooks::current();
    hooks.dropPreparedPopups = [gm] { gm->ResetPrepareToShow(); };
    hooks.isLongRest = [gm] { return gm->longRestHandler.IsLongRest(); };
    hooks.setPause = [gm](bool paused) { gm->isPause = paused; };
    hooks.updateTheme = [gm] { gm->UpdateTheme(); };
    hooks.backgroundColor = []() -> std::optional<Color> {
        return SkinManager::instance().CurrentSkinProperty().bgColor;
    };
    hooks.isFinishTutorial = [] { return GameManager::IsTutorialFinished(); };
    GameHooks::instance().isInGame = [] {
        StateManager* s = StateManager::instance();
        return !s || s->isInGame;
    };
}

void useWindowStandIns(World& world) {
    World::Scope scope(world);
    // Until the game screen and the popups exist, the window carries on the way a player who
    // declines every offer would: a tap starts play, the range rise clears the small blocks,
    // and a lost game starts again.
    auto& hooks = GameHooks::instance();
    hooks.onTapToPlay = [] {
        if (auto* gm = GameManager::TryInstance()) gm->SetState(State::Playing);
    };
    hooks.popupMissing = [&world](const std::string& name) {
        auto* gm = GameManager::TryInstance();
        if (!gm) return;
        if (name == "Archivement") {
            tw::DelayedCall(gm, 0.6f, [gm] { gm->RemoveBlockAfterAchievement(); }).SetUpdate(true);
        } else if (name == "End") {
            tw::DelayedCall(gm, 1.5f, [gm] { gm->Restart(0, 0); }).SetUpdate(true);
        }
        (void)world;
    };
}

}  // namespace app
