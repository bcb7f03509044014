/*
 * Works out what happens on the grid as data. A placed piece gets an id and is queued;
 * candidates() drains the queue into an ordered list of ids, merge() resolves one id and queues
 * the surviving target, and closeGaps() moves pieces up and queues those it moved. Running these
 * steps in turn settles the board. Ids rather than positions link them, so a piece that moved is
 * still found and one absorbed earlier in the cycle no longer is.
 */
#include "gameplay/Board.h"

#include <algorithm>
#include <cmath>

#include "framework/PowerOfTwo.h"

namespace gameplay {

using AFramework::ExactExponent;
using AFramework::PowerOfTwo;

bool MergeEvent::collectedDiamond() const {
    if (targetRider) return true;
    for (int i = 0; i < count; ++i)
        if (absorbedRider[i]) return true;
    return false;
}

// ---------------------------------------------------------------- cells

Pos Board::find(uint32_t id) const {
    // Empty cells carry id 0, so without this test a search for 0 would answer the first empty
    // cell.
    if (id == 0) return {};
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r)
            if (cells_[c][r].id == id) return {c, r};
    return {};
}

int Board::count() const {
    int n = 0;
    for (const auto& column : cells_)
        for (const Cell& cell : column) n += !cell.empty();
    return n;
}

void Board::clear() {
    for (auto& column : cells_)
        for (Cell& cell : column) cell = Cell{};
    needCheckNext_.clear();
}

// The fresh id replaces the old piece's, so a check still queued for that piece finds nothing.
// Neither col nor row is checked here. A diamond block is stored with number 0 and never with a
// rider.
uint32_t Board::place(int col, int row, double num, bool diamond, bool rider) {
    Cell& cell = cells_[col][row];
    cell.id = ++lastId_;
    if (lastId_ == 0) cell.id = ++lastId_;  // 0 stays the empty cell's
    cell.num = diamond ? 0 : num;
    cell.diamond = diamond;
    cell.rider = !diamond && rider;
    enqueue(cell.id);
    return cell.id;
}

// Queued checks are left alone: closeGaps puts the returned cell back with the same id, and its
// check must survive the move.
Cell Board::take(int col, int row) {
    Cell was = cells_[col][row];
    cells_[col][row] = Cell{};
    return was;
}

// ---------------------------------------------------------------- shooting

int Board::landingRow(int col) const {
    if (col < 0 || col >= kCols) return -1;
    for (int r = 0; r < kRows; ++r)
        if (cells_[col][r].empty() || cells_[col][r].diamond) return r;
    return -1;
}

bool Board::acceptsShot(int col, int row, double num) const {
    // Rows past 6 are accepted only when row 6 holds an equal number. The infinite block passes
    // too, since -1 equals -1, while a diamond block in row 6 refuses the shot.
    if (col < 0 || col >= kCols || row < 0) return false;
    if (row <= kLastRow) return true;
    const Cell& deepest = cells_[col][kLastRow];
    return deepest.numbered() && deepest.num == num;
}

bool Board::land(int col, int row, double num, bool rider) {
    // Read first, because place overwrites the cell.
    const bool diamond = cells_[col][row].diamond;
    place(col, row, num, false, rider);
    return diamond;
}

// ---------------------------------------------------------------- merging

void Board::enqueue(uint32_t id) {
    if (!isQueued(id)) needCheckNext_.push_back(id);
}

bool Board::isQueued(uint32_t id) const {
    return std::find(needCheckNext_.begin(), needCheckNext_.end(), id) != needCheckNext_.end();
}

bool Board::matches(int col, int row, double n) const {
    if (!inside(col, row)) return false;
    const Cell& x = cells_[col][row];
    return x.numbered() && x.num == n;
}

// When no side matched, a match above is reported as p. In candidates that entry scores exactly s,
// never more, so the block above is not put ahead of p.
int Board::sameNumOf(Pos p, std::array<Pos, 4>& out) const {
    if (!p.valid()) return 0;
    const int c = p.col, r = p.row;
    const double n = cells_[c][r].num;
    int k = 0;
    bool side = false;
    if (c >= 1 && matches(c - 1, r, n)) {
        out[k++] = {c - 1, r};
        side = true;
    }
    if (c <= kCols - 2 && matches(c + 1, r, n)) {
        out[k++] = {c + 1, r};
        side = true;
    }
    if (r <= kRows - 2 && matches(c, r + 1, n)) out[k++] = {c, r + 1};
    if (r >= 1 && matches(c, r - 1, n)) out[k++] = side ? Pos{c, r - 1} : p;
    return k;
}

const std::vector<uint32_t>& Board::candidates() {
    // Swapping first lets merges made from this list queue their targets for the next cycle
    // without touching the list being read.
    checking_.swap(needCheckNext_);
    needCheckNext_.clear();
    std::vector<uint32_t>& found = candidates_;
    found.clear();
    auto add = [&found](uint32_t id) {
        if (std::find(found.begin(), found.end(), id) == found.end()) found.push_back(id);
    };
    std::array<Pos, 4> S, T;
    for (uint32_t id : checking_) {
        const Pos p = find(id);
        if (!p.valid() || at(p).diamond) continue;
        const int s = sameNumOf(p, S);
        if (s == 0) continue;
        for (int i = 0; i < s; ++i) {
            // Example: equal blocks at columns 0, 1 and 2 of row 0, with column 0 queued. It has s
            // = 1 and its right neighbour has 2, so the neighbour is added first. Merging that one
            // absorbs both ends, and the queued id then finds nothing.
            if (sameNumOf(S[i], T) <= s) continue;
            add(at(S[i]).id);
            break;
        }
        add(id);
    }
    checking_.clear();
    return found;
}

// Finds the matches first and changes the board only after the count test, so a false answer
// leaves both the board and out untouched. The target keeps its id, while absorbed ids vanish from
// the grid.
bool Board::merge(uint32_t id, MergeEvent& out) {
    const Pos p = find(id);
    if (!p.valid()) return false;
    const int c = p.col, r = p.row;
    const double n = cells_[c][r].num;
    MergeEvent e;
    e.target = p;
    bool sideOrBelow = false;
    auto absorb = [&e](Pos x) { e.absorbed[e.count++] = x; };
    if (c >= 1 && matches(c - 1, r, n)) {
        absorb({c - 1, r});
        sideOrBelow = true;
    }
    if (c <= kCols - 2 && matches(c + 1, r, n)) {
        absorb({c + 1, r});
        sideOrBelow = true;
    }
    if (r <= kRows - 2 && matches(c, r + 1, n)) {
        absorb({c, r + 1});
        sideOrBelow = true;
    }
    if (r >= 1 && matches(c, r - 1, n)) {
        if (sideOrBelow) {
            absorb({c, r - 1});
        } else {
            // Matched only above: the upper block absorbs this one and the result stays up.
            absorb(p);
            e.target = {c, r - 1};
        }
    }
    if (e.count == 0) return false;

    Cell& target = cells_[e.target.col][e.target.row];
    // Both riders are noted before their cells change: the target's flag is cleared here, and take
    // empties each absorbed cell.
    e.targetRider = target.rider;
    target.rider = false;
    e.before = target.num;
    for (int i = 0; i < e.count; ++i) {
        e.absorbedRider[i] = take(e.absorbed[i].col, e.absorbed[i].row).rider;
    }
    if (e.before != -1) {
        const int a = ExactExponent(e.before);
        // Each absorbed block doubles the target: a 4 with two equal neighbours becomes 4 × 2^2 =
        // 16, and 16 is also the score.
        e.value = e.before * PowerOfTwo(e.count);
        e.scoreGained = e.value;
        // Example with the limit at 308: 2^307 absorbing two blocks reaches 309, so the target
        // turns infinite, yet the score is still the full 2^309.
        if (a + e.count > Constant::MAX_INDEX) {
            e.kind = MergeKind::NewInfinite;
            e.number = -1;
        } else {
            e.kind = MergeKind::Regular;
            e.number = e.value;
        }
    } else {
        e.kind = MergeKind::InfWithInf;
        e.number = -1;
        e.scoreGained = PowerOfTwo(Constant::MAX_INDEX) * PowerOfTwo(e.count);
    }
    target.num = e.number;
    enqueue(target.id);
    out = e;
    return true;
}

// ---------------------------------------------------------------- gaps

bool Board::needsShift() const {
    for (int c = 0; c < kCols; ++c)
        for (int r = 1; r < kRows; ++r)
            if (!cells_[c][r].empty() && cells_[c][r - 1].empty()) return true;
    return false;
}

// A pass lifts a block by one row at most, so deeper gaps need more passes. A block in row 2 under
// two empty cells goes to row 1, then to row 0 in the next pass, giving two entries. Each pass
// moves at least one block up, so the loop ends.
const std::vector<Shift>& Board::closeGaps() {
    std::vector<Shift>& moves = moves_;
    moves.clear();
    while (needsShift()) {
        for (int c = 0; c < kCols; ++c)
            for (int r = 1; r < kRows; ++r) {
                if (cells_[c][r].empty() || !cells_[c][r - 1].empty()) continue;
                cells_[c][r - 1] = take(c, r);
                enqueue(cells_[c][r - 1].id);
                moves.push_back({{c, r}, {c, r - 1}});
            }
    }
    return moves;
}

// ---------------------------------------------------------------- removals

std::vector<Removed> Board::removeExponent(int e) {
    std::vector<Removed> out;
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r <= kLastRow; ++r) {
            const Cell& x = cells_[c][r];
            if (!x.numbered() || x.num == -1 || ExactExponent(x.num) != e) continue;
            out.push_back({{c, r}, take(c, r)});
        }
    return out;
}

std::vector<Removed> Board::removeNumber(double num) {
    std::vector<Removed> out;
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r) {
            const Cell& x = cells_[c][r];
            if (!x.numbered() || x.num != num) continue;
            out.push_back({{c, r}, take(c, r)});
        }
    return out;
}

std::vector<Removed> Board::removeBelow(double bottom) {
    std::vector<Removed> out;
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r) {
            const Cell& x = cells_[c][r];
            // Without the -1 test the infinite block would count as smaller than any positive
            // bottom and be removed.
            if (!x.numbered() || x.num == -1 || x.num >= bottom) continue;
            out.push_back({{c, r}, take(c, r)});
        }
    return out;
}

// ---------------------------------------------------------------- the end

bool Board::classicFull() const {
    for (int c = 0; c < kCols; ++c)
        if (!cells_[c][kLastRow].numbered()) return false;
    return true;
}

// ---------------------------------------------------------------- numbers

HighestStep Board::highestAfter(double highest, const MergeEvent& e) {
    const int made =
        e.kind == MergeKind::NewInfinite ? Constant::MAX_INDEX + 1 : ExactExponent(e.value);
    const int h = ExactExponent(highest);
    if (made > h) {
        double next = made <= Constant::MAX_INDEX ? e.value : PowerOfTwo(Constant::MAX_INDEX + 1);
        return {HighestStep::Above, next};
    }
    if (made == h) return {HighestStep::Equal, highest};
    return {HighestStep::Below, highest};
}

// Example: index 14 and highest 2^14 give e = 15, so the drawn exponents go from 1 to 6 up to 2 to
// 7. One call can skip several indices: 2^16 would give 17.
bool Board::raiseRange(double highest, int& currentIndex) {
    if (!(highest >= PowerOfTwo(currentIndex))) return false;
    int e;
    std::frexp(highest, &e);  // highest = m * 2^e with m in [0.5, 1): floor(log2) = e - 1
    currentIndex = e;
    return true;
}

// For a uniform r in 0 to 1 the offsets 0 to 5 get about 22, 19, 17, 15, 14 and 13 percent, so
// smaller numbers come more often. Exactly 0.78f falls to offset 1.
int Board::drawOffset(float r) {
    // Single-precision thresholds, tested in this order, each strict.
    if (r > 0.78f) return 0;
    if (r > 0.59f) return 1;
    if (r > 0.42f) return 2;
    if (r > 0.27f) return 3;
    if (r > 0.13f) return 4;
    return 5;
}

}  // namespace gameplay
