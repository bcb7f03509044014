#include "social/LeaderboardRows.h"

#include <array>

namespace social {

namespace {
constexpr std::array<const char*, 32> kAdjectives = {
    "Brave",  "Swift", "Lucky", "Clever", "Jolly",  "Mighty", "Sunny",  "Quiet",
    "Happy",  "Bold",  "Calm",  "Bright", "Cosy",   "Eager",  "Fancy",  "Gentle",
    "Golden", "Grand", "Keen",  "Kind",   "Lively", "Merry",  "Nimble", "Noble",
    "Plucky", "Proud", "Quick", "Rapid",  "Royal",  "Silver", "Snappy", "Witty"};
constexpr std::array<const char*, 32> kAnimals = {
    "Otter",  "Panda", "Fox",     "Koala",  "Tiger",  "Falcon", "Badger", "Beaver",
    "Bison",  "Crane", "Dolphin", "Eagle",  "Ferret", "Gecko",  "Heron",  "Ibis",
    "Jaguar", "Lemur", "Lynx",    "Marten", "Moose",  "Newt",   "Owl",    "Parrot",
    "Puffin", "Quail", "Raven",   "Robin",  "Seal",   "Swan",   "Walrus", "Wombat"};

// FNV-1a: the same on every platform, unlike std::hash.
std::uint32_t stableHash(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

BoardRow rowOf(const leaderboard::TopEntry& e, bool mine) {
    BoardRow row;
    row.rank = e.rank;
    row.name = mine ? "You" : FriendlyName(e.player);
    row.score = e.score;
    row.mine = mine;
    row.medal = e.rank >= 1 && e.rank <= 3 ? static_cast<int>(e.rank) : 0;
    return row;
}
}  // namespace

std::string FriendlyName(const std::string& playerId) {
    const std::uint32_t h = stableHash(playerId);
    return std::string(kAdjectives[h % 32]) + " " + kAnimals[(h >> 5) % 32] + " " +
           std::to_string(10 + (h >> 10) % 90);
}

std::vector<BoardRow> BoardRows(const std::vector<leaderboard::TopEntry>& top,
                                const std::string& me, const leaderboard::TopEntry& own,
                                int maxRows) {
    std::vector<BoardRow> rows;
    bool mineShown = false;
    for (const auto& e : top) {
        if (static_cast<int>(rows.size()) >= maxRows) break;
        const bool mine = e.player == me;
        mineShown = mineShown || mine;
        rows.push_back(rowOf(e, mine));
    }
    if (!mineShown && own.score > 0) {
        BoardRow row = rowOf(own, true);
        row.pinned = true;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace social
