#pragma once
// The simulator's players: each looks at the board and picks the column to shoot into.
#include <cstdint>
#include <random>
#include <string>
#include <utility>

class GameManager;

namespace app::sim {

enum class BotKind { Greedy, Random };

/// Parse "greedy" or "random"; false for anything else.
bool parseBot(const std::string& name, BotKind& out);
const char* botName(BotKind kind);

class Bot {
  public:
    /// The random bot draws from its own generator seeded with the game's seed, so its
    /// choices never shift the numbers the game itself draws.
    Bot(BotKind kind, uint64_t gameSeed);

    /// The column to shoot into, or -1 when no column accepts the waiting block.
    int chooseColumn(const GameManager& gm);

    /// Greedy: the most equal neighbours at the landing cell, then the shorter column, then
    /// the leftmost.
    static int greedyColumn(const GameManager& gm);
    /// How many blocks equal to `num` touch the cell (col, row).
    static int equalNeighbours(const GameManager& gm, int col, int row, double num);

  private:
    BotKind kind_;
    std::mt19937_64 rng_;
};

/// Script coordinates (origin top left, y down) of the point over a column at the board's
/// middle height, where the driver's "shoot COL" presses.
std::pair<float, float> columnPoint(int col);

}  // namespace app::sim
