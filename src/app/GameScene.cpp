#include "app/GameScene.h"

#include "core/Constant.h"
#include "core/Hook.h"
#include "core/IBoardEffects.h"
#include "core/IGameScreen.h"
#include "core/IPopupRequests.h"
#include "data/GameData.h"
#include "effects/BoardEffects.h"
#include "engine/Sprite.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/render/Mesh.h"
#include "engine/ui/UINode.h"
#include "gameplay/BoardParts.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "progression/DailyFeatures.h"
#include "screens/FlowScreens.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"

namespace app {

using namespace engine;

namespace {
// The skins keep the player's choice in the profile store and re-theme the screens.
class ProfileSkinHooks : public SkinHooks {
  public:
    std::string GetStoredSkin() override { return GameData::GetCurrentSkin(); }
    void StoreSkin(const std::string& id) override { GameData::SetCurrentSkin(id); }
    bool IsUnlocked(const std::string& id) override { return GameData::IsSkinUnlocked(id); }
    bool IsNewUnlock(const std::string& id) override { return GameData::IsNewUnlock(id); }
    void Unlock(const std::string& id) override { GameData::UnlockSkin(id); }
    void OnThemeChanged() override {
        if (StateManager* s = StateManager::instance()) s->UpdateTheme();
    }
};

// Until the game screen and the popups exist, the window carries on the way a player who
// declines every offer would: a tap starts play, the range rise clears the small blocks,
// and a lost game starts again.
class WindowTapToPlay : public IGameScreen {
  public:
    void OnTapToPlay() override {
        if (auto* gm = GameManager::TryInstance()) gm->SetState(State::Playing);
    }
};
class WindowPopupStandIns : public IPopupFallback {
  public:
    void OnPopupMissing(const std::string& name) override {
        auto* gm = GameManager::TryInstance();
        if (!gm) return;
        if (name == "Archivement") {
            tw::DelayedCall(gm, 0.6f, [gm] { gm->RemoveBlockAfterAchievement(); }).SetUpdate(true);
        } else if (name == "End") {
            tw::DelayedCall(gm, 1.5f, [gm] { gm->Restart(0, 0); }).SetUpdate(true);
        }
    }
};
}  // namespace

void buildGameScene(World& world) {
    GameData::OnCreate();
    // The skins read and write the profile; hooks first, then the manager.
    core::provide<SkinHooks>(std::make_shared<ProfileSkinHooks>());
    core::provide<IBoardEffects>(std::make_shared<BoardEffects>());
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
    AddFlowScreens(sm);
    daily_features::Install(sm);
    UINode* touch = sm.stateGame->touchSurface();
    touch->onPointerDown = [gm] { gm->OnPointerDown(); };
    touch->onDrag = [gm] { gm->OnPointerDrag(); };
    touch->onPointerUp = [gm] { gm->OnPointerUp(); };
}

void useWindowStandIns(World& world) {
    World::Scope scope(world);
    core::provide<IGameScreen>(std::make_shared<WindowTapToPlay>());
    core::provide<IPopupFallback>(std::make_shared<WindowPopupStandIns>());
}

}  // namespace app
