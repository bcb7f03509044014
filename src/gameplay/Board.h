#pragma once
// The board's rules as plain data: the grid of numbers and diamonds, where a shot lands, which
// blocks merge and into what, how gaps close, how the range of new numbers follows the highest
// number, and when a Classic board is full. No world and no nodes: GameManager plays what
// these answer as animations, so every rule can be checked without running a frame.
#include <array>
#include <cstdint>
#include <vector>

#include "core/Constant.h"

namespace gameplay {

/// A cell of the grid and the piece in it.
struct Cell {
    /// Names the piece while it lives, so that a check queued for it follows it when it
    /// moves and lapses when it is absorbed; 0 for an empty cell.
    uint32_t id = 0;
    /// A power of two, -1 for the infinite block; 0 for an empty cell and a diamond block.
    double num = 0;
    /// A diamond block: a diamond and no number. It never merges and never ends a game.
    bool diamond = false;
    /// A diamond rides on this numbered block and goes to the wallet when the block merges.
    bool rider = false;

    bool empty() const { return id == 0; }
    bool numbered() const { return id != 0 && !diamond; }
};

struct Pos {
    int col = -1;
    int row = -1;
    bool valid() const { return col >= 0; }
    bool operator==(const Pos&) const = default;
};

enum class MergeKind {
    Regular,      ///< the target takes number × 2^count
    NewInfinite,  ///< the merge would pass 2^308: the target becomes the infinite block
    InfWithInf,   ///< infinite blocks absorbed by an infinite one: only the score changes
};

/// What one merge did to the board, for GameManager to show.
struct MergeEvent {
    MergeKind kind = MergeKind::Regular;
    Pos target;
    /// The cells emptied into the target, in the order they were found.
    std::array<Pos, 4> absorbed{};
    /// Which absorbed blocks carried a riding diamond.
    std::array<bool, 4> absorbedRider{};
    int count = 0;
    /// A riding diamond on the target itself was collected.
    bool targetRider = false;
    /// The target's number before the merge.
    double before = 0;
    /// before × 2^count: the merged value (above 2^308 for a new infinite block, 0 when
    /// infinite blocks met).
    double value = 0;
    /// The target's number after the merge (-1 for the infinite block).
    double number = 0;
    double scoreGained = 0;

    bool collectedDiamond() const;
};

/// How a merged value stands against the highest number, decided when its pop has played.
struct HighestStep {
    enum Kind { Below, Equal, Above } kind = Below;
    /// The highest number after the step: the value, or 2^309 after a new infinite block.
    double highest = 0;
};

/// A cell that a removal emptied, with what it held.
struct Removed {
    Pos pos;
    Cell cell;
};

/// One row's move up while a gap closes.
struct Shift {
    Pos from;
    Pos to;
};

class Board {
  public:
    static constexpr int kCols = Constant::MAX_COLLUMN;
    static constexpr int kRows = Constant::MAX_ROW;
    /// The deepest row of a settled board; a shot lands one deeper only to merge at once.
    static constexpr int kLastRow = 6;
    /// The cells a settled board can fill.
    static constexpr int kSettledCells = kCols * (kLastRow + 1);

    // --- cells
    static bool inside(int col, int row) {
        return col >= 0 && col < kCols && row >= 0 && row < kRows;
    }
    const Cell& at(int col, int row) const { return cells_[col][row]; }
    Cell& at(int col, int row) { return cells_[col][row]; }
    const Cell& at(Pos p) const { return cells_[p.col][p.row]; }
    /// Where the piece `id` is; an invalid Pos once it has left the board.
    Pos find(uint32_t id) const;
    /// Occupied cells, diamond blocks included.
    int count() const;
    /// Empty every cell and forget every queued check.
    void clear();
    /// Put a new piece in a cell, replacing what was there, and queue it for checking.
    uint32_t place(int col, int row, double num, bool diamond = false, bool rider = false);
    /// Empty a cell; answers what it held.
    Cell take(int col, int row);

    // --- shooting
    /// The first row of `col` that is empty or holds a diamond block; -1 if there is none.
    int landingRow(int col) const;
    /// A shot of `num` into `col` that lands at `row` is allowed: above row 7 always, at
    /// row 7 only onto an equal block in row 6, which it merges with at once.
    bool acceptsShot(int col, int row, double num) const;
    /// The shot of `num` takes its cell (collecting a diamond block there) and is queued.
    /// True when a diamond block was collected.
    bool land(int col, int row, double num, bool rider);

    // --- merging
    /// Queue a piece for the next cycle's check, once.
    void enqueue(uint32_t id);
    bool isQueued(uint32_t id) const;
    /// The equal neighbours of the block at `p`, one cell each, in the order left, right,
    /// below, above; a match above counts as `p` itself unless a side matched too. Only
    /// their number matters to the candidate scan.
    int sameNumOf(Pos p, std::array<Pos, 4>& out) const;
    /// One cycle's merge candidates, in the order found; the queue is drained. A queued block
    /// with equal neighbours is a candidate, preceded by the first of those neighbours that
    /// has more equal neighbours than it (which therefore absorbs it). The list lives until
    /// the next call.
    const std::vector<uint32_t>& candidates();
    /// Merge the piece `id` with its equal neighbours, if it is still on the board and has
    /// any: it absorbs them all and stays put, unless its only match is the block above,
    /// which then absorbs it. The target is queued again. False if nothing merged.
    bool merge(uint32_t id, MergeEvent& out);

    // --- gaps
    bool needsShift() const;
    /// Close every gap: repeated passes over columns 0 to 4 and rows 1 to 19 move each block
    /// under an empty cell up one row and queue it. Answers the moves in the order made; the
    /// list lives until the next call.
    const std::vector<Shift>& closeGaps();

    // --- removals
    /// Every numbered block whose number is 2^e in rows 0 to 6 (clearing after a range rise).
    std::vector<Removed> removeExponent(int e);
    /// Every numbered block equal to `num`, anywhere (a continue).
    std::vector<Removed> removeNumber(double num);
    /// Every regular block below `bottom` (a restored board left under the range).
    std::vector<Removed> removeBelow(double bottom);

    // --- the end
    /// Classic: every column holds a numbered block in row 6.
    bool classicFull() const;

    // --- numbers
    /// The step of the highest number when the merge `e` has popped; `highest` is the highest
    /// number at that moment (merges of one cycle pop one after another).
    static HighestStep highestAfter(double highest, const MergeEvent& e);
    /// The range of new numbers rises once the highest number reaches 2^currentIndex: the
    /// index becomes floor(log2 highest) + 1. True if it rose.
    static bool raiseRange(double highest, int& currentIndex);
    /// The smallest exponent drawn and one above the largest, for a range index.
    static int botLimitFor(int currentIndex) { return currentIndex - 13; }
    static int topLimitFor(int currentIndex) { return currentIndex - 7; }
    /// The offset (0 to 5) above the smallest exponent that a uniform value draws.
    static int drawOffset(float r);

  private:
    bool matches(int col, int row, double n) const;
    Cell cells_[kCols][kRows] = {};
    std::vector<uint32_t> needCheckNext_;
    // Kept between calls: a move runs several cycles, and none of them should allocate.
    std::vector<uint32_t> checking_;
    std::vector<uint32_t> candidates_;
    std::vector<Shift> moves_;
    uint32_t lastId_ = 0;
};

}  // namespace gameplay
