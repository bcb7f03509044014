#pragma once
// What the leaderboard view's rows say, as plain data: who, at which rank, with which medal,
// and the player's own row, pinned below the top when the player is not among it.
#include <cstdint>
#include <string>
#include <vector>

#include "server/LeaderboardProtocol.h"

namespace social {

struct BoardRow {
    std::int64_t rank = 0;  ///< 0: not known (the board could not be reached)
    std::string name;
    std::int64_t score = 0;
    bool mine = false;
    bool pinned = false;  ///< the player's row, shown apart below the top
    int medal = 0;        ///< 1 gold, 2 silver, 3 bronze, 0 none
};

/// The rows for `top` (at most `maxRows` of it) seen by player `me`; `own` is what is known of
/// the player's own entry (score 0: nothing), pinned below the top when it is not among it.
std::vector<BoardRow> BoardRows(const std::vector<leaderboard::TopEntry>& top,
                                const std::string& me, const leaderboard::TopEntry& own,
                                int maxRows);

/// A readable name for another player's anonymous id, the same for that id on every device:
/// "Brave Otter 27". Ids are never shown, not even in part.
std::string FriendlyName(const std::string& playerId);

}  // namespace social
