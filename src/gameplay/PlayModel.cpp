#include "gameplay/PlayModel.h"

#include <utility>

namespace gameplay {

void PlayModel::newGame(double startScore) {
    // The board keeps its buffers and its piece names; everything else is made anew.
    Board kept = std::move(board);
    *this = PlayModel{};
    board = std::move(kept);
    board.clear();
    score = startScore;
    highestNum = 0;
}

void PlayModel::collectRider() {
    hasDiamondOnboard = false;
    diamondSpawnCounter = 0;
}

bool PlayModel::countWaitingBlock(bool offerOpen) {
    if (!offerOpen) ++diamondSpawnCounter;
    return diamondSpawnCounter > 10;
}

void PlayModel::revive() {
    canRevive = false;
    ++reviveCount;
}

}  // namespace gameplay
