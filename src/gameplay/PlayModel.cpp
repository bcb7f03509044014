#include "gameplay/PlayModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/PowerOfTwo.h"

namespace gameplay {

void PlayModel::newGame(double startScore) {
    // The board keeps its buffers and its piece names; everything else is made anew.
    Board kept = std::move(board);
    const engine::Random draws = rng;
    *this = PlayModel{};
    board = std::move(kept);
    rng = draws;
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
    // The continue lifts the sunk board back to its start.
    rowOffset = 0;
}

}  // namespace gameplay

namespace gameplay {

bool Step::has(EventKind k) const {
    return count(k) > 0;
}

int Step::count(EventKind k) const {
    int n = 0;
    for (const Event& e : events) n += e.kind == k;
    return n;
}

bool Step::asks(PopupAsk p) const {
    for (const Event& e : events)
        if (e.kind == EventKind::PopupRequested && e.popup == p) return true;
    return false;
}

namespace {
Event ev(EventKind kind, int chain = 0, Pos at = {}) {
    Event e;
    e.kind = kind;
    e.chain = chain;
    e.at = at;
    return e;
}

void ask(Step& s, PopupAsk p) {
    Event e;
    e.kind = EventKind::PopupRequested;
    e.popup = p;
    s.events.push_back(e);
}

void shifted(Step& s, const std::vector<Shift>& shifts, int chain) {
    for (const Shift& m : shifts) {
        Event e;
        e.kind = EventKind::Shifted;
        e.chain = chain;
        e.at = m.from;
        e.to = m.to;
        s.events.push_back(e);
    }
}
}  // namespace

bool PlayModel::anyBlockBelow(float y) const {
    const float top = Constant::BLOCKS_HOLDER_START_Y - rowOffset;
    for (int c = 0; c < Board::kCols; ++c)
        for (int r = 0; r < Board::kRows; ++r)
            if (board.at(c, r).numbered() && top - Constant::ROW_WIDTH * r < y) return true;
    return false;
}

Step PlayModel::continueGame(int botLimit, const MergeRules& rules, Range& range,
                             const Chances& chances, bool classic) {
    revive();
    const std::vector<Removed> gone = clearForContinue(botLimit);
    Step s = settle(rules, range, chances, true, classic);
    Step cleared;
    removedEvents(gone, cleared);
    s.events.insert(s.events.begin(), cleared.events.begin(), cleared.events.end());
    return s;
}

Step PlayModel::hammer(Pos at, const MergeRules& rules, Range& range, const Chances& chances,
                       bool classic) {
    const Cell gone = board.take(at.col, at.row);
    // A smashed diamond block pays its diamond as a riding one does.
    if (gone.rider) collectRider();
    if (gone.diamond) collectRider();
    Step s = settle(rules, range, chances, true, classic);
    Step removed;
    removedEvents({Removed{at, gone}}, removed);
    for (int i = 0; i < int{gone.rider} + int{gone.diamond}; ++i) {
        Event e;
        e.kind = EventKind::DiamondCollected;
        e.at = at;
        removed.events.push_back(e);
    }
    s.events.insert(s.events.begin(), removed.events.begin(), removed.events.end());
    return s;
}

void PlayModel::removedEvents(const std::vector<Removed>& gone, Step& s) {
    for (const Removed& x : gone) {
        Event e;
        e.kind = EventKind::Removed;
        e.at = x.pos;
        e.cell = x.cell;
        s.events.push_back(e);
    }
}

Step PlayModel::settle(const MergeRules& rules, Range& range, const Chances& chances,
                       bool gapsFirst, bool classic) {
    Step s;
    s.move = resolve(rules, range, gapsFirst);
    shifted(s, s.move.firstShifts, -1);
    bool rated = false;
    for (size_t k = 0; k < s.move.cycles.size(); ++k) {
        Cycle& cycle = s.move.cycles[k];
        for (MergeOutcome& o : cycle.merges) {
            const MergeEvent& m = o.merge;
            Event e;
            e.kind = EventKind::Merged;
            e.chain = static_cast<int>(k);
            e.at = m.target;
            e.number = m.number;
            e.merge = m;
            s.events.push_back(e);
            for (int i = 0; i < m.count; ++i)
                if (m.absorbedRider[i])
                    s.events.push_back(ev(EventKind::DiamondCollected, e.chain, m.absorbed[i]));
            if (m.targetRider)
                s.events.push_back(ev(EventKind::DiamondCollected, e.chain, m.target));
            Event sc = ev(EventKind::ScoreChanged, e.chain, m.target);
            sc.delta = m.scoreGained;
            s.events.push_back(sc);
            if (o.firstInfinite)
                s.events.push_back(ev(EventKind::InfiniteBlock, e.chain, m.target));
            if (o.step.kind == HighestStep::Above) {
                Event h = ev(EventKind::HighestReached, e.chain, m.target);
                h.number = o.step.highest;
                s.events.push_back(h);
            }
            if (o.rangeRose) {
                s.events.push_back(ev(EventKind::RangeRose, range.botLimit, m.target));
                ask(s, PopupAsk::Achievement);
            }
            if (o.praise) {
                // One rating a step at most: asking for it starts its cooldown.
                if (!rated && chances.canRate() && rng.value() > 0.5f) {
                    requests.rating = true;
                    rated = true;
                    ask(s, PopupAsk::RateUs);
                } else {
                    requests.compliment = true;
                    ask(s, PopupAsk::Compliment);
                }
            }
            if (o.doubleChance && chances.rewardedVideo()) {
                requests.doubleChance = o.doubleOffered = true;
                ask(s, PopupAsk::DoubleChance);
            }
        }
        shifted(s, cycle.shifts, static_cast<int>(k));
    }
    if (classic && board.classicFull()) s.events.push_back(ev(EventKind::GameOver));
    return s;
}

Step PlayModel::shoot(Pos at, double num, bool rider, const MergeRules& rules, Range& range,
                      const Chances& chances, bool classic) {
    Event landed = ev(EventKind::Landed, 0, at);
    landed.number = num;
    const bool diamond = board.land(at.col, at.row, num, rider);
    if (diamond) collectRider();
    const double before = highestNum;
    Step s = settle(rules, range, chances, false, false);
    s.events.insert(s.events.begin(), landed);
    if (diamond) s.events.insert(s.events.begin() + 1, ev(EventKind::DiamondCollected, 0, at));
    if (!s.move.merged()) {
        landedAlone(at);
        if (highestNum > before) {
            Event h = ev(EventKind::HighestReached, 0, at);
            h.number = highestNum;
            s.events.push_back(h);
        }
    }
    if (classic && board.classicFull()) s.events.push_back(ev(EventKind::GameOver));
    return s;
}

Step PlayModel::riseRange(int botLimit) {
    Step s;
    removedEvents(clearUnderRange(botLimit), s);
    return s;
}

}  // namespace gameplay
