// The hammer, the spanner and the block-picking double mode: their modes, pickers, timed
// sequences and payments.
#include <algorithm>
#include <cmath>
#include <utility>

#include "analytics/RemoteConfigManager.h"
#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IBoardEffects.h"
#include "core/IBoosterOverlay.h"
#include "core/IDailyQuests.h"
#include "core/IGameBar.h"
#include "core/IGameScreen.h"
#include "core/IPopupRequests.h"
#include "core/ISpendEvents.h"
#include "data/GameData.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "framework/AudioSystem.h"
#include "framework/GPoolManager.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/Block.h"
#include "gameplay/BoardParts.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "platform/Haptics.h"
#include "platform/SettingsStore.h"

using namespace engine;

namespace {
void haptic() {
    if (GameData::GetIsVibrate()) platform::Haptics::lightImpact();
}

IBoosterOverlay& cover() {
    return core::hook<IBoosterOverlay>();
}

int freeUses(bool hammer) {
    return hammer ? GameData::GetFreeHammer() : GameData::GetFreeSpanner();
}
}  // namespace

namespace {
/// `base` less the remote discount, floored. The remote value is a percentage (12.5 is
/// 12.5 %); computed in single precision as the price always was.
int discounted(int base) {
    const float percent = RemoteConfigManager::instance().boosterDiscountPercent;
    return static_cast<int>(std::floor(static_cast<float>(base) * (100.f - percent) / 100.f));
}
}  // namespace

int GameManager::HammerPrice(int uses) {
    return discounted(
        std::min(Constant::HAMMER_PRICE + 10 * std::max(0, uses), Constant::HAMMER_MAX_PRICE));
}

int GameManager::SpannerPrice(int uses) {
    return discounted(
        std::min(Constant::SPANNER_PRICE + 10 * std::max(0, uses), Constant::SPANNER_MAX_PRICE));
}

// ---------------------------------------------------------------- modes

namespace {
/// A mode may open: play runs, the game screen is in front and no move is being resolved.
bool canOpenMode(const GameManager& gm) {
    // The coroutines below raise isDoingAnimShoot as they start, so no other mode opens over a
    // running sequence.
    return gm.GameState() == State::Playing && core::hook<IPopupRequests>().IsInGame() &&
           !gm.isDoingAnimShoot && !gm.shootingBlock;
}

/// The use can be paid for when it ends: a free use, or enough diamonds.
bool affordable(const GameManager& gm, bool hammer) {
    // Free uses are tested first, matching payBooster, which spends a free use before any
    // diamonds.
    if (freeUses(hammer) > 0) return true;
    const int price = hammer ? GameManager::HammerPrice(gm.play.hammerCount)
                             : GameManager::SpannerPrice(gm.play.spannerCount);
    return GameData::GetDiamond() >= price;
}
}  // namespace

// Acts as a toggle: a second call during picking cancels the mode. An empty string means the mode
// opened or closed; anything else is the message for a refusal.
std::string GameManager::UseBoosterRemove() {
    if (gameState_ == State::UseBoosterRemove) {
        SetState(State::Playing);
        closeBoosterCover(true);
        unchooseSwapBlocks();
        return "";
    }
    // A control that skips the button still cannot take a use it could not pay for.
    if (canOpenMode(*this) && affordable(*this, true)) {
        SetState(State::UseBoosterRemove);
        OnpanelExit(false);
        isBoosterOverlayOpen = true;
        // Puts the waiting block behind while the cover is open; closeBoosterCover gives it back
        // its usual order.
        if (previewBlock) previewBlock->UpdateSortingOrder(-20);
        cover().OnUseBoosterRemove();
        return "";
    }
    return "Please try later";
}

std::string GameManager::UseBoosterSwap() {
    // Both picking states can be cancelled, but not UseBoosterSwap02. By then the swap sequence
    // has begun, and a press falls through to canOpenMode, which refuses because the state is not
    // Playing.
    if (gameState_ == State::UseBoosterSwap || gameState_ == State::UseBoosterSwap01) {
        unchooseSwapBlocks();
        SetState(State::Playing);
        closeBoosterCover(false);
        return "";
    }
    if (canOpenMode(*this) && affordable(*this, false)) {
        SetState(State::UseBoosterSwap);
        OnpanelExit(false);
        isBoosterOverlayOpen = true;
        if (previewBlock) previewBlock->UpdateSortingOrder(-20);
        cover().OnUseBoosterSwap();
        return "";
    }
    return "Please try later";
}

// Unlike the other two modes, this one opens no cover and checks no price; DoubleBlock charges
// nothing either.
void GameManager::UseBoosterDouble() {
    if (canOpenMode(*this)) SetState(State::UseBoosterDouble);
}

// Cancels only while a block is still being picked. In any other state it does nothing, so a
// hammer or spanner sequence already under way runs to its end.
void GameManager::CancelBooster() {
    if (gameState_ == State::UseBoosterSwap || gameState_ == State::UseBoosterSwap01) {
        unchooseSwapBlocks();
        SetState(State::Playing);
        closeBoosterCover(false);
    } else if (gameState_ == State::UseBoosterRemove) {
        SetState(State::Playing);
        closeBoosterCover(true);
    }
}

void GameManager::unchooseSwapBlocks() {
    // Takes the members' addresses so that the loop can null them as well as unmark their blocks.
    // Either may already be null.
    for (Block** b : {&swapBlock01, &swapBlock02}) {
        if (*b) (*b)->OnUnChooseToSwap();
        *b = nullptr;
    }
}

void GameManager::closeBoosterCover(bool hammer) {
    // The flag lets cancelling and finishing both call this, while the cover's closing hook runs
    // once per opening.
    if (!isBoosterOverlayOpen) return;
    isBoosterOverlayOpen = false;
    if (previewBlock) previewBlock->UpdateSortingOrder(previewBlock->canDrag ? 10 : 1);
    if (hammer)
        cover().AfterUseBoosterHammer();
    else
        cover().AfterUseBoosterSpanner();
}

void GameManager::UpdateBoosterQuantity() {
    core::hook<IGameScreen>().UpdateBoosterButtons(play.hammerCount, play.spannerCount);
}

// ---------------------------------------------------------------- pickers

Block* GameManager::pickBlock(int col) const {
    if (col < 0 || col >= Constant::MAX_COLLUMN) return nullptr;
    for (int r = 0; r < Constant::MAX_ROW; ++r)
        if (Block* b = blocks[col][r]; b && b->IsOverSprite()) return b;
    return nullptr;
}

void GameManager::CheckRowForRemoveBlockBooster(int col) {
    if (Block* b = pickBlock(col)) RemoveBlock(b);
}

void GameManager::ChooseFirstBlockToSwap(int col) {
    Block* b = pickBlock(col);
    if (!b) return;
    swapBlock01 = b;
    b->OnChooseToSwap();
    CheckConditionAndEnqueueBlock(b);
    SetState(State::UseBoosterSwap01);
}

void GameManager::ChooseSecondBlockToSwap(int col) {
    Block* b = pickBlock(col);
    if (!b) return;
    // Picking the first block again takes the choice back and returns to waiting for a first
    // block.
    if (b == swapBlock01) {
        b->OnUnChooseToSwap();
        swapBlock01 = nullptr;
        SetState(State::UseBoosterSwap);
        return;
    }
    swapBlock02 = b;
    b->OnChooseToSwap();
    CheckConditionAndEnqueueBlock(b);
    SetState(State::UseBoosterSwap02);  // its entry starts the swap
}

void GameManager::ChooseBlockToDouble(int col) {
    Block* b = pickBlock(col);
    // Only numbers double: a diamond block has none, and the infinite block cannot grow.
    if (!b || b->isCoin || b->num <= 0) return;
    CheckConditionAndEnqueueBlock(b);
    DoubleBlock(b);
}

void GameManager::DoubleBlock(Block* b) {
    const auto [c, r] = GetCoorByBlock(b);
    if (c < 0) return;
    RecordAction("doubleBlock", static_cast<int>(c), static_cast<int>(r));
    SetState(State::UseBoosterDouble01);
    isDoingAnimShoot = true;
    b->SetNumber(play.doubleAt({static_cast<int>(c), static_cast<int>(r)}));
    CloseGapsAndMerge();
}

void GameManager::RemoveBlock(Block* b) {
    if (const auto [c, r] = GetCoorByBlock(b); c >= 0)
        RecordAction("hammer", static_cast<int>(c), static_cast<int>(r));
    b->OnChooseToSwap();
    StartCoroutine(C_RemoveBlock(b));
}

void GameManager::SwapBlock() {
    if (swapBlock01 && swapBlock02) {
        const auto [c1, r1] = GetCoorByBlock(swapBlock01);
        const auto [c2, r2] = GetCoorByBlock(swapBlock02);
        RecordAction("spanner", static_cast<int>(c1), static_cast<int>(r1), static_cast<int>(c2),
                     static_cast<int>(r2));
    }
    StartCoroutine(C_SwapBlock());
}

// ---------------------------------------------------------------- sequences

void GameManager::payBooster(bool hammer) {
    if (freeUses(hammer) < 1) {
        const int uses = hammer ? play.hammerCount : play.spannerCount;
        const int price = hammer ? HammerPrice(uses) : SpannerPrice(uses);
        // The mode opened only when the wallet held the price; never charge past zero.
        const int charged = std::min(price, GameData::GetDiamond());
        core::hook<IGameBar>().DecreaseDiamond(charged);
        core::hook<ISpendEvents>().LogSpendCreditsEvent(hammer ? "useHammer" : "useSpanner",
                                                        charged);
        TrackingManager::TrackEvent(hammer ? "useHammer" : "useSpanner");
        if (hammer)
            GameData::IncreaseHammerUsedTime();
        else
            GameData::IncreaseSpannerUsedTime();
        play.paidUse(hammer);
    } else {
        if (hammer)
            GameData::AddFreeHammer(-1);
        else
            GameData::AddFreeSpanner(-1);
        TrackingManager::TrackEvent(hammer ? "useFreeHammer" : "useFreeSpanner");
    }
}

Task GameManager::C_RemoveBlock(Block* b) {
    isDoingAnimShoot = true;
    const Vec3 p = b->position();
    cover().HammerGoto({p.x - 0.25f, p.y + 0.75f, 0});
    SetState(State::UseBoosterRemove01);
    // The rules take the block at once: what it held, the gap closing and the merges after it
    // are one step; the hammer's sequence only shows it, and pays when the block bursts.
    const auto [c, r] = GetCoorByBlock(b);
    const int col = static_cast<int>(c), row = static_cast<int>(r);
    gameplay::Step step;
    gameplay::Cell smashed;
    if (col >= 0) {
        smashed = play.board.at(col, row);
        step = play.hammer({col, row}, mergeRules(), ShootManager::instance(), chances(),
                           gameMode == Gamemode::Classic);
    }
    co_await WaitRealtime{1.f};

    if (col >= 0) {
        b->UpdateSortingOrder(20);
        tw::Scale(b, 1.2f, 0.15f).SetUpdate(true);
        b->AfterSwap();
        b->FlyDiamond();
        if (smashed.diamond) core::hook<IGameBar>().FlyCollectedDiamond(b->position());
        co_await WaitRealtime{0.25f};
        core::hook<IBoardEffects>().PlayHammerBurst(b->position(), smashed.num);
        AudioSystem::playEffect("Hammer");
        haptic();
        if (Block* x = std::exchange(blocks[col][row], nullptr)) GPoolManager::Despawn(x);
        CheckAndUpdateHighestAllBlocks();  // a smashed crown passes to an equal block
        // The board the step left, the price, the quest and every diamond it collected: one
        // commit, so a kill leaves either the block or the payment, never one of them.
        const int diamonds = int{smashed.rider} + int{smashed.diamond} + collectedRiders(step.move);
        platform::settings().transaction([&] {
            if (diamonds > 0) GameData::IncreaseDiamond(diamonds);
            payBooster(true);
            core::hook<IDailyQuests>().OnUseHammer();
            UpdateGameData(true);
        });
        co_await WaitRealtime{0.2f};
    }
    closeBoosterCover(true);
    UpdateBoosterQuantity();
    core::hook<IPopupRequests>().AfterUseBooster();
    if (col >= 0)
        present(std::move(step), true);
    else
        CloseGapsAndMerge();
}

Task GameManager::C_SwapBlock() {
    isDoingAnimShoot = true;
    Block* a = swapBlock01;
    Block* b = swapBlock02;
    auto turnAway = [](Block* x) {
        AudioSystem::playEffect("Spanner");
        haptic();
        x->AfterSwap();
        tw::Rotate(x, x->localRotation() + 180, 0.3f).SetUpdate(true);
        tw::Scale(x, 0, 0.3f).SetEase(Ease::InBack).SetUpdate(true);
    };
    // The rules swap the two cells at once, with the gaps closing and the merges after it, as
    // one step; the spanner's sequence only shows it, and pays when the blocks come back.
    const auto [ca, ra] = GetCoorByBlock(a);
    const auto [cb, rb] = GetCoorByBlock(b);
    const bool swapped = ca >= 0 && cb >= 0;
    const gameplay::Pos A{static_cast<int>(ca), static_cast<int>(ra)};
    const gameplay::Pos B{static_cast<int>(cb), static_cast<int>(rb)};
    gameplay::Step step;
    if (swapped) {
        // The two cells trade what they hold, so a riding diamond goes wherever its number
        // goes.
        std::swap(play.board.at(A.col, A.row), play.board.at(B.col, B.row));
        step = play.settle(mergeRules(), ShootManager::instance(), chances(), true,
                           gameMode == Gamemode::Classic);
    }
    const Vec3 pa = a->position(), pb = b->position();
    cover().SpannerGoto({pa.x - 0.3f, pa.y - 0.3f, 0}, false);
    co_await WaitRealtime{1.f};
    turnAway(a);
    co_await WaitRealtime{0.2f};
    cover().SpannerGoto({pb.x - 0.3f, pb.y - 0.3f, 0}, true);
    co_await WaitRealtime{1.f};
    turnAway(b);
    co_await WaitRealtime{0.2f};
    co_await WaitRealtime{0.3f};

    closeBoosterCover(false);
    // The board the step left, the price, the quest and the diamonds its merges collected:
    // one commit.
    const int diamonds = collectedRiders(step.move);
    platform::settings().transaction([&] {
        if (diamonds > 0) GameData::IncreaseDiamond(diamonds);
        payBooster(false);
        core::hook<IDailyQuests>().OnUseSpanner();
        UpdateGameData(true);
    });
    UpdateBoosterQuantity();
    if (swapped) {
        // The nodes trade places as their cells did.
        blocks[A.col][A.row] = b;
        blocks[B.col][B.row] = a;
        world()->tweens.kill(a);
        world()->tweens.kill(b);
        a->setLocalPosition(GetBlockPos(B.col, B.row));
        b->setLocalPosition(GetBlockPos(A.col, A.row));
        AudioSystem::playEffect("Double");
        for (Block* x : {a, b}) {
            x->setLocalRotation(0);
            x->CheckAndUpdateHighestBlock();
        }
        // The block now in the first cell flashes over the one in the second.
        tw::Scale(b, 1, 0.3f).SetEase(Ease::OutBack).SetUpdate(true).OnComplete([b] {
            b->AfterSwapAnim(30);
        });
        tw::Scale(a, 1, 0.3f).SetEase(Ease::OutBack).SetUpdate(true).OnComplete([a] {
            a->AfterSwapAnim(21);
        });
    }
    co_await WaitRealtime{0.7f};
    swapBlock01 = swapBlock02 = nullptr;
    core::hook<IPopupRequests>().AfterUseBooster();
    if (swapped)
        present(std::move(step), true);
    else
        CloseGapsAndMerge();
}

// ---------------------------------------------------------------- riding diamonds

bool GameManager::SpawnDiamond() {
    if (play.hasDiamondOnboard || core::hook<IGameScreen>().PiggyOfferOpen() || !previewBlock)
        return false;
    AudioSystem::playEffect("Diamond_Appear");
    play.diamondAppeared();
    previewBlock->SetIsHasDiamond(true, true);
    return true;
}
