// The double-chance reward: the highest block doubles on the spot.
#include <cmath>

#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "framework/AudioSystem.h"
#include "gameplay/Block.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "platform/SettingsStore.h"

using namespace engine;

void GameManager::DoubleHighestBlock() {
    Block* b = biggestBlock && GetCoorByBlock(biggestBlock).first >= 0
                   ? biggestBlock
                   : GetFirstHighestBlockOnBoard();
    if (!b || b->num <= 0) return;  // nothing to double, or the infinite block
    const auto [c, r] = GetCoorByBlock(b);
    if (c < 0) return;
    RecordAction("doubleChance");
    const int col = static_cast<int>(c), row = static_cast<int>(r);
    const double doubled = b->num * 2;
    const bool beyond = std::ilogb(doubled) > Constant::MAX_INDEX;
    // The doubled block and what it raises are the rules' at once, and kept in one commit
    // with whatever granted it: a kill after the video still finds the block doubled.
    double number = 0;
    gameplay::PlayModel::Doubling d;
    gameplay::Step step;
    platform::settings().transaction([&] {
        number = play.doubleAt({col, row});
        d = play.afterDoubleChance(doubled, beyond, ShootManager::instance());
        // What the board does after it is the rules' at once too; the board plays it once the
        // block has popped.
        step = play.settle(mergeRules(), ShootManager::instance(), chances(), false,
                           gameMode == Gamemode::Classic);
        payCollectedRiders(step.move);
        UpdateGameData(true);
    });
    b->num = number;

    // The block pops to its new number (real time: the game stands still under the popup).
    world()->tweens.complete(b);
    tw::DelayedCall(b, 0.3f, [] { AudioSystem::playEffect("Double"); }).SetUpdate(true);
    tw::Scale(b, 1.1f, 0.1f).SetDelay(0.3f).SetUpdate(true);
    tw::Scale(b, 0, 0.2f).SetDelay(0.55f).SetUpdate(true).OnComplete([b, number] {
        b->SetNumber(number);
        b->AfterSwapAnim(20);
        b->UpdateSortingOrder(9);
    });
    tw::Scale(b, 1.1f, 0.25f).SetDelay(1.05f).SetUpdate(true);
    tw::Scale(b, 1, 0.15f).SetDelay(1.4f).SetUpdate(true).OnComplete([b] {
        b->UpdateSortingOrder(1);
    });

    tw::DelayedCall(this, 1.1f, [this, doubled, d, step] {
        if (d.raised) {
            if (d.logged) core::hook<IGameEventLog>().LogHighNum(doubled);
            if (d.rangeRose) SetState(d.infinite ? State::Remove : State::PrepareToRemove);
            CheckAndUpdateHighestAllBlocks();
        }
        present(step, false);
    }).SetUpdate(true);
}
