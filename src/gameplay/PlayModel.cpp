#include "gameplay/PlayModel.h"

#include <utility>

#include "framework/PowerOfTwo.h"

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

bool Range::follow(double highest) {
    if (!Board::raiseRange(highest, currentIndex)) return false;
    botLimit = Board::botLimitFor(currentIndex);
    topLimit = Board::topLimitFor(currentIndex);
    nextNum = AFramework::PowerOfTwo(botLimit);
    return true;
}

bool PlayModel::merge(uint32_t id, const MergeRules& rules, Range& range, MergeOutcome& out) {
    out = MergeOutcome{};
    MergeEvent& e = out.merge;
    if (!board.merge(id, e)) return false;
    if (e.collectedDiamond()) collectRider();
    score += e.scoreGained;
    if (e.kind == MergeKind::InfWithInf) return true;
    const bool infinite = e.kind == MergeKind::NewInfinite;
    if (infinite && !hasInf) hasInf = out.firstInfinite = true;
    if (e.value >= 1024) canShowAdbreak = true;
    out.step = Board::highestAfter(highestNum, e);
    if (out.step.kind == HighestStep::Above) {
        highestNum = out.step.highest;
        out.praise = !infinite && e.value >= rules.praiseFrom;
        out.rangeRose = range.follow(highestNum);
    } else if (out.step.kind == HighestStep::Equal) {
        out.doubleChance = e.value >= rules.doubleMin && e.value <= rules.doubleMax;
    }
    return true;
}

bool Move::merged() const {
    return !cycles.empty() && !cycles.front().merges.empty();
}

Move PlayModel::resolve(const MergeRules& rules, Range& range, bool gapsFirst) {
    Move move;
    move.gapsFirst = gapsFirst;
    move.highestBefore = highestNum;
    if (gapsFirst) move.firstShifts = board.closeGaps();
    for (;;) {
        const std::vector<uint32_t>& found = board.candidates();
        if (found.empty()) break;
        // A cycle whose candidates all merged away still closes gaps and plays its pause.
        Cycle& cycle = move.cycles.emplace_back();
        for (uint32_t id : found) {
            MergeOutcome o;
            if (merge(id, rules, range, o)) cycle.merges.push_back(o);
        }
        cycle.shifts = board.closeGaps();
    }
    return move;
}

void PlayModel::landedAlone(Pos at) {
    const Cell& c = board.at(at);
    if (!c.empty() && c.num >= highestNum) highestNum = c.num;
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
