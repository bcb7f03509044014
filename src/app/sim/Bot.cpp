#include "app/sim/Bot.h"

#include "engine/Camera.h"
#include "engine/World.h"
#include "gameplay/Block.h"
#include "gameplay/GameManager.h"

namespace app::sim {

namespace {
constexpr int kCols = Constant::MAX_COLLUMN;

// Sets row even when it answers false; a negative row rejects the column before CheckShoot is
// asked.
bool accepts(const GameManager& gm, int col, int& row) {
    row = gm.GetHighestRowToShoot(col);
    return row >= 0 && gm.CheckShoot(col, row);
}
}  // namespace

bool parseBot(const std::string& name, BotKind& out) {
    if (name == "greedy")
        out = BotKind::Greedy;
    else if (name == "random")
        out = BotKind::Random;
    else
        return false;
    return true;
}

const char* botName(BotKind kind) {
    return kind == BotKind::Greedy ? "greedy" : "random";
}

Bot::Bot(BotKind kind, uint64_t gameSeed) : kind_(kind), rng_(gameSeed) {}

// Adds four true-or-false results, so the answer runs from 0 to 4; a position outside the board
// counts as no match.
int Bot::equalNeighbours(const GameManager& gm, int col, int row, double num) {
    auto same = [&](int c, int r) {
        if (!gameplay::Board::inside(c, r)) return false;
        const gameplay::Cell& cell = gm.play.board.at(c, r);
        return cell.numbered() && cell.num == num;
    };
    return same(col - 1, row) + same(col + 1, row) + same(col, row - 1) + same(col, row + 1);
}

int Bot::greedyColumn(const GameManager& gm) {
    if (!gm.previewBlock) return -1;
    const double num = gm.previewBlock->num;
    int best = -1, bestMerges = -1, bestRow = 0;
    for (int c = 0; c < kCols; ++c) {
        int row;
        if (!accepts(gm, c, row)) continue;
        int merges = equalNeighbours(gm, c, row, num);
        // On equal merges the smaller row wins, then the lower column index. With one merge each
        // in column 1 at row 4 and column 3 at row 2, column 3 is taken.
        if (merges > bestMerges || (merges == bestMerges && row < bestRow)) {
            best = c;
            bestMerges = merges;
            bestRow = row;
        }
    }
    return best;
}

int Bot::chooseColumn(const GameManager& gm) {
    if (kind_ == BotKind::Greedy) return greedyColumn(gm);
    if (!gm.previewBlock) return -1;
    int open[kCols];
    int n = 0;
    for (int c = 0; c < kCols; ++c) {
        int row;
        if (accepts(gm, c, row)) open[n++] = c;
    }
    if (n == 0) return -1;
    // A plain modulo: the standard library's distributions differ between implementations.
    return open[rng_() % static_cast<uint64_t>(n)];
}

std::pair<float, float> columnPoint(int col) {
    // The world's camera: the board is drawn higher while a banner shows.
    const engine::Camera& cam = engine::World::require().camera;
    engine::Vec2 c = cam.worldToCanvas({GameManager::GetBlockX(col), 0.5f});
    return {c.x, engine::Camera::kRefHeight - c.y};
}

}  // namespace app::sim
