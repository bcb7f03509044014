/*
 * Applies the rules of a number-merging board to plain data and reports what happened, so the
 * caller can play it afterwards. A move resolves in cycles: the queued candidates merge, gaps
 * close, and the board is asked again until it has no candidates. Score, highest number and flags
 * change here at once, while the number range belongs to the caller and is passed in to rise with
 * the highest number.
 */
#include "gameplay/PlayModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/PowerOfTwo.h"

namespace gameplay {

void PlayModel::newGame(double startScore) {
    // The board keeps its buffers and its piece names; everything else is made anew.
    Board kept = std::move(board);
    *this = PlayModel{};
    // The board must return after the reset, which would otherwise replace it with a new one.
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

// False means the candidate did not merge, and score and range stay as they were. Praise needs a
// new highest number and the double chance an equalled one, so one merge never gives both.
bool PlayModel::merge(uint32_t id, const MergeRules& rules, Range& range, MergeOutcome& out) {
    out = MergeOutcome{};
    MergeEvent& e = out.merge;
    if (!board.merge(id, e)) return false;
    if (e.collectedDiamond()) collectRider();
    score += e.scoreGained;
    // Two infinite blocks still score, but leave highest number and range alone.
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
    // Taken before any merge raises it, so the display can hold the old number back.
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

// An infinite block is stored as -1 and so never becomes the highest number here.
void PlayModel::landedAlone(Pos at) {
    const Cell& c = board.at(at);
    if (!c.empty() && c.num >= highestNum) highestNum = c.num;
}

std::vector<Removed> PlayModel::clearUnderRange(int botLimit) {
    std::vector<Removed> gone;
    for (int k = 1; k <= 4; ++k) {
        // Exponent 0 is no number of the board: below 2^1 nothing goes.
        for (const Removed& x : board.removeExponent(std::max(botLimit - k, 0))) {
            if (x.cell.rider) loseRider();
            gone.push_back(x);
        }
    }
    return gone;
}

// Removes whole levels from the bottom of the range upwards, so it can overshoot the quota. With
// 20 blocks the quota is 60 / 7 = 8; with two it is 0 and nothing goes. The level cap ends the
// search when too few blocks match.
std::vector<Removed> PlayModel::clearForContinue(int botLimit) {
    std::vector<Removed> gone;
    const size_t quota = static_cast<size_t>(3 * board.count() / 7);
    int level = botLimit;
    for (int levels = 0; gone.size() < quota && levels < 20; ++levels, ++level) {
        for (const Removed& x : board.removeNumber(AFramework::PowerOfTwo(level))) {
            if (x.cell.rider) collectRider();
            gone.push_back(x);
        }
    }
    return gone;
}

double PlayModel::doubleAt(Pos at) {
    Cell& c = board.at(at.col, at.row);
    const double doubled = c.num * 2;
    c.num = std::ilogb(doubled) > Constant::MAX_INDEX ? -1 : doubled;
    return c.num;
}

// The flag `beyond` is needed because the -1 that doubleAt stores for infinite would fail the
// comparison.
PlayModel::Doubling PlayModel::afterDoubleChance(double doubled, bool beyond, Range& range) {
    Doubling d;
    if (!(doubled > highestNum || beyond)) {
        requests.compliment = true;
        return d;
    }
    d.raised = true;
    d.infinite = beyond;
    if (!beyond) {
        highestNum = doubled;
        if (doubled >= 2048) {
            d.logged = true;
            canShowAdbreak = true;
        }
    } else {
        highestNum = std::ldexp(1.0, Constant::MAX_INDEX);
    }
    d.rangeRose = range.follow(highestNum);
    requests.compliment = true;
    return d;
}

void PlayModel::restore(const SavedGame& g) {
    score = g.score;
    highestNum = g.highestNum;
    hammerCount = g.hammerCount;
    spannerCount = g.spannerCount;
    if (highestNum >= 2048) canShowAdbreak = true;
    canRevive = g.canRevive;
    reviveCount = g.reviveCount;
}

double PlayModel::restoreBlock(double num, bool isCoin, bool olderInfMarker) {
    if (isCoin) return num;
    if (num > highestNum) highestNum = num;
    if (num != -1) return num;
    if (!olderInfMarker) {
        hasInf = true;
        return num;
    }
    // An older save's -1 becomes the finite 2147483648, so hasInf stays unset.
    num = std::exp2(31);
    highestNum = num;
    return num;
}

void PlayModel::collectRider() {
    hasDiamondOnboard = false;
    diamondSpawnCounter = 0;
}

// Counting from 0, the eleventh block is the first to answer true. An open offer freezes the count
// but not the answer.
bool PlayModel::countWaitingBlock(bool offerOpen) {
    if (!offerOpen) ++diamondSpawnCounter;
    return diamondSpawnCounter > 10;
}

void PlayModel::revive() {
    canRevive = false;
    ++reviveCount;
}

}  // namespace gameplay
