#pragma once
// One rules step as the game plays it: everything a shot, the gaps closing after a removal or
// a range rise changed, in the order the board shows it. The model decides it all at once; the
// board presenter only replays it, so nothing the player sees can decide a rule, and a
// simulator can apply steps without playing them.
#include <functional>
#include <vector>

#include "gameplay/Board.h"

namespace gameplay {

/// What the rules made of one merge, decided the moment the board merged. The board shows
/// it later, when the merge pops; merges of one cycle are decided in the order they pop.
struct MergeOutcome {
    MergeEvent merge;
    /// This game's first infinite block: celebrated once.
    bool firstInfinite = false;
    /// How the merged value stood against the highest number (Below for infinite blocks that
    /// met, which never change it).
    HighestStep step;
    /// The range of new numbers rose to follow the new highest number.
    bool rangeRose = false;
    /// A new highest number at or above the praise threshold.
    bool praise = false;
    /// Equal to the highest number inside the double-chance window.
    bool doubleChance = false;
    /// The double chance was offered for it (a rewarded video was ready).
    bool doubleOffered = false;
};

/// One merge cycle of a move: its merges in the order they pop, then the gaps they left
/// closing, in the order the rows moved.
struct Cycle {
    std::vector<MergeOutcome> merges;
    std::vector<Shift> shifts;
};

/// A whole move resolved at once, for the board to play: gaps closing first when a removal
/// opened them, then merge cycles until nothing is left to check. When it is made, the
/// model's board has settled already.
struct Move {
    bool gapsFirst = false;
    std::vector<Shift> firstShifts;
    std::vector<Cycle> cycles;
    /// The highest number before the move: the board shows it until a merge raises it.
    double highestBefore = 0;

    /// The first cycle merged something (a landing that merges is no plain landing).
    bool merged() const;
};

/// The popups a step asks for; the screens serve them once the board has settled.
enum class PopupAsk { RateUs, Compliment, DoubleChance, Achievement };

enum class EventKind {
    Landed,            ///< a shot took `at` with `number`
    DiamondCollected,  ///< a diamond went to the wallet (a diamond block at `at`, or a rider)
    Merged,            ///< `merge`, in cycle `chain` (0 = the first)
    Shifted,           ///< a block moved up from `at` to `to` while a gap closed
    ScoreChanged,      ///< the score rose by `delta` to `number`
    HighestReached,    ///< the highest number became `number`
    InfiniteBlock,     ///< the first infinite block of this game was made at `at`
    RangeRose,         ///< the range of new numbers rose (its bottom is now 2^`chain`)
    Removed,           ///< a removal emptied `at`, which held `cell`
    PopupRequested,    ///< the step asks for `popup`
    GameOver,          ///< the board is lost
};

struct Event {
    EventKind kind = EventKind::Landed;
    int chain = 0;
    Pos at;
    Pos to;
    double number = 0;
    double delta = 0;
    MergeEvent merge;
    Cell cell;
    PopupAsk popup = PopupAsk::Compliment;
};

/// The chances a step is judged by that the model does not own: what the screens and the
/// ad network allow at this moment.
struct Chances {
    /// A rating may be asked for now; asked only when a step has praise to give.
    std::function<bool()> canRate = [] { return false; };
    /// A rewarded video is ready (the double chance needs one); asked only when one is due.
    std::function<bool()> rewardedVideo = [] { return false; };
};

struct Step {
    std::vector<Event> events;
    /// The merges and shifts of the step in the shape the board plays them.
    Move move;

    bool has(EventKind k) const;
    int count(EventKind k) const;
    bool asks(PopupAsk p) const;
    /// The game seconds the board takes to play this step, as the presenter plays it.
    float seconds = 0;
};

}  // namespace gameplay
