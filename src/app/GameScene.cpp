#include "app/GameScene.h"

#include "ads/StateAdbreak.h"
#include "analytics/RemoteConfigManager.h"
#include "core/Constant.h"
#include "core/Hook.h"
#include "core/IBoardEffects.h"
#include "core/IButtonLights.h"
#include "core/IGameScreen.h"
#include "core/IPopupRequests.h"
#include "core/ISkinPrices.h"
#include "data/GameData.h"
#include "effects/BoardEffects.h"
#include "effects/Compliment.h"
#include "effects/GemEffectManager.h"
#include "effects/LightEffect.h"
#include "engine/Sprite.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/render/Mesh.h"
#include "engine/ui/UINode.h"
#include "gameplay/BoardParts.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "progression/DailyFeatures.h"
#include "progression/RewardScreens.h"
#include "progression/StateArchivement.h"
#include "progression/StateShopDiamond.h"
#include "screens/FlowScreens.h"
#include "screens/GameBarController.h"
#include "screens/KeyboardControl.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"
#include "skins/SkinManager.h"
#include "social/LeaderboardService.h"
#include "social/MoreGamesContainer.h"
#include "social/SupportDesk.h"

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
    bool GetStoredPatterns() override { return GameData::GetPatterns(); }
    void StorePatterns(bool on) override { GameData::SetPatterns(on); }
    void Unlock(const std::string& id) override { GameData::UnlockSkin(id); }
    void OnThemeChanged() override {
        if (StateManager* s = StateManager::instance()) s->UpdateTheme();
    }
    std::string SkinPrice() override { return RemoteConfigManager::instance().skinPrice; }
    std::string FreeSkinShare() override { return RemoteConfigManager::instance().freeSkinShare; }
};

class SkinPrices : public ISkinPrices {
  public:
    void UpdatePrice() override { SkinManager::instance().UpdatePrice(); }
};
}  // namespace

void provideSkinHooks() {
    core::provide<SkinHooks>(std::make_shared<ProfileSkinHooks>());
    core::provide<ISkinPrices>(std::make_shared<SkinPrices>());
}

void buildGameScene(World& world) {
    GameData::OnCreate();
    // The skins read and write the profile; hooks first, then the manager.
    provideSkinHooks();
    core::provide<IBoardEffects>(std::make_shared<BoardEffects>());
    core::provide<IButtonLights>(std::make_shared<ButtonLights>());
    SkinManager::instance();
    Node& root = world.root();
    root.add<ShootManager>();
    auto* gm = root.add<GameManager>();

    // Screens and popups; the game screen carries the board's touch surface. The game bar
    // lies over them on the main canvas, the diamond flights over the bar.
    StateManager& sm = StateManager::Create(world);
    GameBarController::Create(world.canvas());
    GemEffectManager::Create(world);
    AddFlowScreens(sm);
    sm.AddPopup<AFramework::Ads::StateAdbreak>();
    daily_features::Install(sm);
    reward_screens::Install(sm);
    sm.AddPopup<Compliment>();
    sm.AddPopup<StateArchivement>();
    sm.AddPopup<StateShopDiamond>();
    social::InstallLeaderboards();
    social::InstallSupportDesk();
    social::InstallShare();
    social::InstallCrossPromotion();
    UINode* touch = sm.stateGame->touchSurface();
    touch->onPointerDown = [gm] { gm->OnPointerDown(); };
    touch->onDrag = [gm] { gm->OnPointerDrag(); };
    touch->onPointerUp = [gm] { gm->OnPointerUp(); };
    root.add<KeyboardControl>();
}

}  // namespace app
