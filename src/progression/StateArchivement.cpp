#include "progression/StateArchivement.h"

#include <cmath>

#include "core/Hook.h"
#include "core/IGameBar.h"
#include "engine/Tweens.h"
#include "framework/AudioSystem.h"
#include "gameplay/Block.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "screens/StateManager.h"
#include "skins/BlockUI.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;

namespace {
// About 0.59, given to the block one above in each group; the other blocks get 1.
constexpr float kFaded = 150.f / 255.f;
}

StateArchivement::StateArchivement() : PopupBase("Archivement", "NEW RANGE!", {940, 1120}) {
    addedText_ = AddLabel(*content, "AddedText", "New blocks can now come up to", 42);
    addedText_->place({0.5f, 1}, {0, -40}, {860, 60});
    for (int i = 0; i < 3; ++i) {
        auto* b = content->add<BlockUI>(i == 0 ? "AddedPrev" : i == 1 ? "AddedNew" : "AddedNext");
        const float size = i == 1 ? 210.f : 140.f;
        b->place({0.5f, 1}, {(i - 1) * 250.f, -220}, {size, size});
        (i == 0 ? blockAddedUIPrev : i == 1 ? blockAddedUINew : blockAddedUINext) = b;
    }
    panelPhase2 = content->add<UINode>("Phase2");
    panelPhase2->stretch();
    leavesText_ = AddLabel(*panelPhase2, "LeavesText", "and these leave the board", 42);
    leavesText_->place({0.5f, 1}, {0, -420}, {860, 60});
    blockEliUI = panelPhase2->add<BlockUI>("Eliminated");
    blockEliUI->place({0.5f, 1}, {-90, -560}, {150, 150});
    blockEliUINext = panelPhase2->add<BlockUI>("EliminatedNext");
    blockEliUINext->place({0.5f, 1}, {90, -560}, {150, 150});
    ok_ = AddButton(*content, "Back", PopupButton::Style::Primary, "GREAT!", 0, {480, 140});
    ok_->place({0.5f, 0}, {0, 90}, {480, 140});
    ok_->addListener([this] { Back(); });
    UpdateTheme();
}

void StateArchivement::UpdateTheme() {
    PopupBase::UpdateTheme();
    // ok_ is created last, so once it is set both labels exist too.
    if (!ok_) return;
    const PopupPalette p = PopupPalette::Current();
    addedText_->color = leavesText_->color = p.text;
    ok_->ApplyTheme(p);
}

void StateArchivement::OnEnter(bool isAnim) {
    panelPhase2->setActive(false);
    PopupBase::OnEnter(isAnim);
    ShootManager* shoot = ShootManager::TryInstance();
    const int a = shoot ? shoot->topLimit - 2 : 0;
    blockAddedUINew->UpdateBlockUI(a, 1.f);
    blockAddedUIPrev->setActive(a > 0);
    if (a > 0) blockAddedUIPrev->UpdateBlockUI(a - 1, 1.f);
    blockAddedUINext->setActive(a <= 307);
    if (a <= 307) blockAddedUINext->UpdateBlockUI(a + 1, kFaded);
    // What leaves: the number the range no longer draws, and a smaller one still on the
    // board (a rise of two powers at once); the new smallest number stays and is not shown.
    const int b = shoot ? shoot->botLimit - 2 : 0;
    blockEliUI->UpdateBlockUI(b, 1.f);
    int below = -1;
    if (const GameManager* gm = GameManager::TryInstance())
        for (int col = 0; col < Constant::MAX_COLLUMN; ++col)
            for (int row = 0; row < Constant::MAX_ROW; ++row)
                if (const Block* k = gm->blocks[col][row]; k && !k->isCoin && k->num >= 2) {
                    const int index = static_cast<int>(std::log2(k->num)) - 1;
                    if (index < b) below = std::max(below, index);
                }
    blockEliUINext->setActive(below >= 0);
    if (below >= 0) blockEliUINext->UpdateBlockUI(below, 1.f);
    leavesText_->text = below >= 0 ? "and these leave the board" : "and this leaves the board";
    blockEliUI->anchoredPosition.x = below >= 0 ? -90.f : 0.f;
    StopAllCoroutines();
    StartCoroutine(Opening());
    AudioSystem::playEffect("Ding1");
    IGameBar& bar = core::hook<IGameBar>();
    bar.HidePauseButton();
    bar.HideDiamondShopPlusPanel();
}

Task StateArchivement::Opening() {
    blockAddedUINew->setLocalScale(0.6f);
    // Unscaled, so the pop also plays while the game's clock is stopped.
    tw::Scale(blockAddedUINew, 1, 0.4f).SetEase(Ease::OutBack).SetUpdate(true);
    co_await Wait{2.f};
    EnablePanelPhase2();
}

void StateArchivement::EnablePanelPhase2() {
    panelPhase2->setActive(true);
}

void StateArchivement::Back() {
    if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
}

void StateArchivement::OnExit(bool isAnim) {
    PopupBase::OnExit(isAnim);
    core::hook<IGameBar>().ShowDiamondShopPlusPanel();
    // Without a game manager there is no board to clear.
    if (GameManager* gm = GameManager::TryInstance()) gm->RemoveBlockAfterAchievement();
}
