#pragma once
// One game's rules as plain data: the board and everything else a game keeps and starts over
// with. A move is resolved at once (`resolve`) into what GameManager then plays as animations;
// the screens read the model and change it only through its operations. Starting over is one
// call, so nothing of a lost game can leak into the next one.
#include <algorithm>
#include <vector>

#include "engine/Random.h"
#include "gameplay/Board.h"
#include "gameplay/SavedGame.h"
#include "gameplay/Step.h"

namespace gameplay {

/// The range new numbers are drawn from, and the waiting number and the one after it.
struct Range {
    double currentNum = 2;
    double nextNum = 2;
    int botLimit = 1;
    int topLimit = 7;
    int currentIndex = 14;

    /// The range follows the highest number once it reaches 2^currentIndex: the limits rise
    /// and the next number is the new bottom. True if it rose.
    bool follow(double highest);
};

/// The remote values a merge is judged by.
struct MergeRules {
    /// A new highest number from here on asks for praise.
    double praiseFrom = 0;
    /// A merge equal to the highest number inside this window offers the double chance.
    double doubleMin = 0;
    double doubleMax = 0;
};

/// The popups a move asked for, served once the board has settled.
struct Requests {
    bool rating = false;
    bool compliment = false;
    bool doubleChance = false;
    bool adBreak = false;
};

struct PlayModel {
    /// The truth of the grid: numbers, diamonds and the checks queued for the next cycle.
    Board board;
    /// The rules' own draws (new numbers, riding diamonds, the rating's chance), apart from
    /// the world's generator that effects draw from: what the player sees never shifts them.
    engine::Random rng = engine::Random(1);
    double score = 0;
    /// The highest number reached; 2^309 once an infinite block was made.
    double highestNum = 2;
    /// An infinite block was made in this game (it is celebrated once).
    bool hasInf = false;
    /// A riding diamond is on the launcher or the board; there is never a second one.
    bool hasDiamondOnboard = false;
    /// Waiting blocks counted since the last riding diamond was collected.
    int diamondSpawnCounter = 0;
    int reviveCount = 0;
    bool canRevive = true;
    /// Paid booster uses in this game; each raises the next price.
    int hammerCount = 0;
    int spannerCount = 0;
    /// A merge reached 1024: ad breaks may be offered for the rest of the game.
    bool canShowAdbreak = false;
    Requests requests;

    /// Merge the piece `id` with its equal neighbours and decide all that follows from it:
    /// the score, a collected riding diamond, the infinite block, the highest number and the
    /// range. False if nothing merged.
    bool merge(uint32_t id, const MergeRules& rules, Range& range, MergeOutcome& out);
    /// Resolve every queued check, closing the gaps first when `gapsFirst`.
    Move resolve(const MergeRules& rules, Range& range, bool gapsFirst);

    /// The step of a shot of `num` (with a riding diamond when `rider`) that lands at `at`:
    /// the landing, every merge that follows, the popups they ask for and, on a Classic
    /// board (`classic`), the end.
    Step shoot(Pos at, double num, bool rider, const MergeRules& rules, Range& range,
               const Chances& chances, bool classic);
    /// The step of the queued checks (after a removal, a swap, a restore): gaps closing first
    /// when `gapsFirst`, then the merges.
    Step settle(const MergeRules& rules, Range& range, const Chances& chances, bool gapsFirst,
                bool classic);
    /// The step of a continue: the revive, then whole levels cleared from the bottom of the
    /// range `botLimit` up (`clearForContinue`), the gaps they left closing and the merges
    /// that follow, all decided at once.
    Step continueGame(int botLimit, const MergeRules& rules, Range& range, const Chances& chances,
                      bool classic);
    /// The step of a hammer on the block at `at`: it goes (a riding diamond on it, or a
    /// diamond block itself, is collected), then the gap closes and the merges follow.
    Step hammer(Pos at, const MergeRules& rules, Range& range, const Chances& chances,
                bool classic);
    /// The step of a range rise being served: the blocks of the four levels under the new
    /// bottom `botLimit` go (their gaps close in the `settle` that follows).
    Step riseRange(int botLimit);
    /// Removals as events.
    static void removedEvents(const std::vector<Removed>& gone, Step& s);
    /// A shot landed at `at` and merged nothing: it may be the new highest number.
    void landedAlone(Pos at);

    /// After a range rise: the blocks of the four levels under the new bottom leave rows 0
    /// to 6. A riding diamond on one is lost with it, and another may come.
    std::vector<Removed> clearUnderRange(int botLimit);
    /// A continue's clearing: whole levels from the bottom of the range up, until at least
    /// 3/7 of the blocks have gone (20 levels at most). Riding diamonds on them are collected.
    std::vector<Removed> clearForContinue(int botLimit);

    /// The block at `at` doubles; past 2^308 it becomes the infinite block. Answers its number.
    double doubleAt(Pos at);
    /// The double chance's reward raised the highest block to `doubled` (`beyond` 2^308): the
    /// highest number and the range follow it, and praise comes after it.
    struct Doubling {
        bool raised = false;  ///< the highest number rose
        bool logged = false;  ///< a new highest number worth logging (2048 and up)
        bool rangeRose = false;
        bool infinite = false;  ///< it went past 2^308
    };
    Doubling afterDoubleChance(double doubled, bool beyond, Range& range);
    /// A booster use was paid with diamonds: the next one costs more.
    void paidUse(bool hammer) { ++(hammer ? hammerCount : spannerCount); }

    /// A saved game comes back: its score, highest number, continues and booster uses.
    void restore(const SavedGame& g);
    /// A saved block comes back; answers the number it takes. `olderInfMarker`: the -1 it
    /// holds is an older game's marker for 2^31, not the infinite block.
    double restoreBlock(double num, bool isCoin, bool olderInfMarker);
    /// A diamond appeared on the launcher or the board: no other comes while it is there.
    void diamondAppeared() { hasDiamondOnboard = true; }

    /// The Time board's sink below its start, in world units; it rises when blocks merge and
    /// sinks on every fixed step of play.
    float rowOffset = 0;
    /// Fixed steps on which the board sank this game: the Time board's clock, the same
    /// whatever frames the game ran at.
    int sinkSteps = 0;
    /// The board sinks by `by` on one fixed step.
    void sink(float by) {
        rowOffset += by;
        ++sinkSteps;
    }
    /// The board rises by `by` (never above its start).
    void rise(float by) { rowOffset = std::max(0.f, rowOffset - by); }
    /// A numbered block lies below world height `y` on the sunk board.
    bool anyBlockBelow(float y) const;

    /// A new game from `startScore`: the board empties and every count starts over.
    void newGame(double startScore);
    /// A riding diamond went to the wallet: the count to the next one starts over.
    void collectRider();
    /// A riding diamond went with its block: another may come, and the count goes on.
    void loseRider() { hasDiamondOnboard = false; }
    /// A waiting block came in (not counted while the piggy-bank offer is open). True when a
    /// riding diamond may come with it: more than ten blocks since the last one.
    bool countWaitingBlock(bool offerOpen);
    /// The game starts from a bigger block: the highest number is that block's.
    void startFrom(double number) { highestNum = number; }
    /// A continue was granted: the next one costs more, and a sunk board is back at its start.
    void revive();
};

}  // namespace gameplay
