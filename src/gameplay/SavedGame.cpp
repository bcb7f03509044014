// The game in progress as one JSON text per mode, and its restore.
#include "gameplay/SavedGame.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "core/Hook.h"
#include "core/IGameScreen.h"
#include "data/GameData.h"
#include "engine/Log.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "framework/CheckedNumber.h"
#include "framework/GPoolManager.h"
#include "framework/JsonRead.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/AlertSignController.h"
#include "gameplay/Block.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"

using json = nlohmann::ordered_json;
using namespace engine;

namespace {
/// log2 of a stored number: exact for powers of two, -1 for the infinite value.
double indexOf(double v) {
    if (v == -1) return -1;
    int e = AFramework::ExactExponent(v);
    return e >= 0 ? e : std::log2(v);
}

bool boolOr(const json& j, const char* key, bool fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

/// A regular block number: 2 to 2^308.
bool isRegular(double v) {
    const int e = AFramework::ExactExponent(v);
    return e >= 1 && e <= Constant::MAX_INDEX;
}

/// A stored exponent of a regular number, 1 to 308, as its number; 0 when it is none.
double fromIndex(double index) {
    auto e = AFramework::ToIntChecked(index);
    return e && *e >= 1 && *e <= Constant::MAX_INDEX ? AFramework::PowerOfTwo(*e) : 0;
}

/// Reads members one by one, noting each damaged one.
class MemberReader {
  public:
    MemberReader(const json& j, std::vector<std::string>& damaged, std::string prefix = "")
        : j_(j), damaged_(damaged), prefix_(std::move(prefix)) {}

    bool has(const char* key) const { return j_.contains(key); }

    /// The member as a number that passes `ok`; `ifMissing` when there is none, `ifDamaged`
    /// (noted) when it is something else.
    template <class Ok>
    double number(const char* key, double ifMissing, double ifDamaged, Ok ok) {
        auto it = j_.find(key);
        if (it == j_.end()) return ifMissing;
        if (it->is_number()) {
            const double v = it->get<double>();
            if (ok(v)) return v;
        }
        damage(key);
        return ifDamaged;
    }

    /// A count: a whole number from 0; 0 when missing or damaged.
    int count(const char* key) {
        return static_cast<int>(number(key, 0, 0, [](double v) {
            auto n = AFramework::ToIntChecked(v);
            return n && *n >= 0;
        }));
    }

    /// A regular number stored by its exponent; 0 when damaged, 2 when missing.
    double byIndex(const char* key) {
        return fromIndex(number(key, 1, 0, [](double v) { return fromIndex(v) != 0; }));
    }

    void damage(const char* key) { damaged_.push_back(prefix_ + key); }

  private:
    const json& j_;
    std::vector<std::string>& damaged_;
    std::string prefix_;
};
}  // namespace

namespace {
/// Appends a literal without measuring it again (the saved game is written after every move).
template <size_t N>
void put(std::string& out, const char (&text)[N]) {
    out.append(text, N - 1);
}

/// Appends JSON numbers the way the JSON writer prints them: whole values without a fraction,
/// others in the shortest text that reads back the same.
void putNumber(std::string& out, double v) {
    char buf[32];
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
        out.append(buf, r.ptr);
        return;
    }
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}
}  // namespace

namespace gameplay {

bool IsStoredHighest(double v) {
    if (v == 0) return true;
    const int e = AFramework::ExactExponent(v);
    return e >= 1 && e <= Constant::MAX_INDEX + 1;
}

SavedGame ReadSavedGame(const json& g) {
    SavedGame out;
    MemberReader m(g, out.damaged);
    auto whole = [](double v) { return v >= 0 && std::trunc(v) == v; };
    out.score = m.number("score", 0, 0, whole);
    out.highestNum = m.number("highestNum", 0, 0, IsStoredHighest);
    out.gameDuration = static_cast<float>(
        m.number("gameDuration", 0, 0, [](double v) { return v >= 0 && v <= FLT_MAX; }));
    out.hammerCount = m.count("hammerCount");
    out.spannerCount = m.count("SpannerCount");
    out.reviveCount = m.count("reviveCount");
    out.canRevive = boolOr(g, "canRevive", true);
    if (m.has("currentNum")) {
        // The older form holds the numbers themselves.
        out.currentNum = m.number("currentNum", 2, 0, isRegular);
        out.nextNum = m.number("next", 2, 0, isRegular);
    } else {
        out.currentNum = m.byIndex("currentNumIndex");
        out.nextNum = m.byIndex("nextIndex");
    }

    auto it = g.find("blocks");
    if (it == g.end()) return out;
    if (!it->is_array()) {
        m.damage("blocks");
        return out;
    }
    bool taken[Board::kCols][Board::kLastRow + 1] = {};
    int index = 0;
    for (const json& e : *it) {
        // Whatever follows the 35th block cannot be one of a settled board's.
        if (index == Board::kSettledCells) {
            out.damaged.push_back("blocks past the " + std::to_string(index) + "th");
            break;
        }
        const std::string at = "blocks[" + std::to_string(index++) + "]";
        if (!e.is_object()) {
            out.damaged.push_back(at);
            continue;
        }
        MemberReader b(e, out.damaged, at + ".");
        auto cell = [](int last) {
            return [last](double v) {
                auto n = AFramework::ToIntChecked(v);
                return n && *n >= 0 && *n <= last;
            };
        };
        const double col = b.number("col", -1, -1, cell(Board::kCols - 1));
        const double row = b.number("row", -1, -1, cell(Board::kLastRow));
        if (col < 0 || row < 0) {
            if (!b.has("col") || !b.has("row")) out.damaged.push_back(at + " (no cell)");
            continue;
        }
        SavedGame::Block block;
        block.col = static_cast<int>(col);
        block.row = static_cast<int>(row);
        if (taken[block.col][block.row]) {
            out.damaged.push_back(at + " (a taken cell)");
            continue;
        }
        if (auto coin = e.find("isCoin"); coin != e.end() && !coin->is_boolean()) {
            b.damage("isCoin");
            continue;
        }
        block.isCoin = boolOr(e, "isCoin", false);
        if (!block.isCoin) {
            // -1 is the infinite block (or, in an older game, 2^31).
            if (b.has("index")) {
                block.num =
                    b.number("index", 0, 0, [](double v) { return v == -1 || fromIndex(v) != 0; });
                block.num = block.num == -1 ? -1 : fromIndex(block.num);
            } else {
                block.num = b.number("num", 0, 0, [](double v) { return v == -1 || isRegular(v); });
                if (!b.has("num")) out.damaged.push_back(at + " (no number)");
            }
            if (block.num == 0) continue;
        }
        taken[block.col][block.row] = true;
        out.blocks.push_back(block);
    }
    return out;
}

std::string DamageLine(const std::vector<std::string>& damaged) {
    if (damaged.empty()) return "";
    constexpr size_t kNamed = 5;
    std::string line = "saved game: " + std::to_string(damaged.size()) +
                       " damaged member(s) left out or read as defaults: ";
    for (size_t i = 0; i < damaged.size() && i < kNamed; ++i) line += (i ? ", " : "") + damaged[i];
    if (damaged.size() > kNamed)
        line += " and " + std::to_string(damaged.size() - kNamed) + " more";
    return line;
}

}  // namespace gameplay

void GameManager::UpdateGameData(bool force) {
    // Runs after every settled move: keep the empty object rather than allocate a new one.
    if (!currentGameData.is_object() || !currentGameData.empty()) currentGameData = json::object();
    if (gameState_ == State::End || (play.score == 0 && !force)) {
        savedText_.clear();
        return;
    }
    // Written by hand: this runs after every settled move, and building a JSON tree of the
    // board each time costs more than the rest of the move.
    ShootManager& sm = ShootManager::instance();
    std::string& t = savedScratch_;  // the last text's buffer, reused
    t.clear();
    t.reserve(1024);
    put(t, "{\"hammerCount\":");
    putNumber(t, play.hammerCount);
    put(t, ",\"SpannerCount\":");
    putNumber(t, play.spannerCount);
    put(t, ",\"gameDuration\":");
    putNumber(t, gameDuration);
    put(t, ",\"score\":");
    putNumber(t, play.score);
    put(t, ",\"blockHolderPosY\":");
    putNumber(t, blockHolder->position().y);
    put(t, ",\"currentNumIndex\":");
    putNumber(t, indexOf(sm.currentNum));
    put(t, ",\"nextIndex\":");
    putNumber(t, indexOf(sm.nextNum));
    put(t, ",\"blocks\":[");
    bool first = true;
    for (int c = 0; c < Constant::MAX_COLLUMN; ++c)
        for (int r = 0; r < Constant::MAX_ROW; ++r) {
            const gameplay::Cell& cell = play.board.at(c, r);
            if (cell.empty()) continue;
            if (!first) t += ',';
            first = false;
            put(t, "{\"col\":");
            putNumber(t, c);
            put(t, ",\"row\":");
            putNumber(t, r);
            put(t, ",\"index\":");
            putNumber(t, cell.diamond ? 0 : indexOf(cell.num));
            if (cell.diamond)
                put(t, ",\"isCoin\":true}");
            else
                put(t, ",\"isCoin\":false}");
        }
    put(t, "],\"highestNum\":");
    putNumber(t, play.highestNum);
    if (play.canRevive)
        put(t, ",\"canRevive\":true");
    else
        put(t, ",\"canRevive\":false");
    put(t, ",\"reviveCount\":");
    putNumber(t, play.reviveCount);
    t += '}';
    GameData::SaveGameData(t);
    savedText_.swap(t);
}

void GameManager::SaveGameData() {
    GameData::SaveGameData(currentGameData.empty() ? savedText_ : currentGameData.dump());
}

void GameManager::ClearGameData() {
    GameData::SaveGameData("");
}

double GameManager::GetHighNumberMax() const {
    double best = play.highestNum;
    for (const std::string& text :
         {GameData::GetGameDataClassic(), GameData::GetGameDataTimeMode()}) {
        auto j = AFramework::ReadOrderedJson(text);
        if (!j || !j->is_object()) continue;
        auto it = j->find("highestNum");
        if (it != j->end() && it->is_number() && gameplay::IsStoredHighest(it->get<double>()))
            best = std::max(best, it->get<double>());
    }
    return best;
}

Task GameManager::RestoreGame() {
    const gameplay::SavedGame g = gameplay::ReadSavedGame(currentGameData);
    beginReplay(0, 0, true);
    ShootManager& sm = ShootManager::instance();
    alertSignController->UpdateState(CheckAlert());
    isDoingAnimShoot = true;
    gameDuration = g.gameDuration;
    play.restore(g);
    blockHolder->setPosition({0, Constant::BLOCKS_HOLDER_START_Y, 0});
    // A damaged waiting number waits for the bottom of the range the board sets.
    const double bottomNow = AFramework::PowerOfTwo(sm.botLimit);
    sm.currentNum = g.currentNum != 0 ? g.currentNum : bottomNow;
    sm.nextNum = g.nextNum != 0 ? g.nextNum : bottomNow;
    IncreaseScore(true);
    UpdatePreviewBlock01();

    // The whole restore is the rules' at once: the blocks, the range they set, the numbers
    // under its bottom gone, the gaps closing and the merges after them. The board shows the
    // blocks coming back a moment later and then plays the step.
    std::vector<double> numbers;
    numbers.reserve(g.blocks.size());
    for (const gameplay::SavedGame::Block& b : g.blocks) {
        // Before the "infUpdate" flag, -1 was an older game's marker for 2^31.
        const bool older = !b.isCoin && b.num == -1 && GameData::NotInfUpdate();
        numbers.push_back(play.restoreBlock(b.num, b.isCoin, older));
        play.board.take(b.col, b.row);
        if (b.isCoin) play.diamondAppeared();
        play.board.place(b.col, b.row, numbers.back(), b.isCoin);
    }
    sm.OnHighestNumberChange();
    double bottom = AFramework::PowerOfTwo(sm.botLimit);
    if (g.currentNum == 0) {
        sm.currentNum = bottom;
        if (previewBlock) previewBlock->SetNumberWithOutAnimation(bottom);
    }
    if (g.nextNum == 0) sm.nextNum = bottom;
    // Diamond blocks carry no number, so the range never clears them.
    const std::vector<gameplay::Removed> below = play.board.removeBelow(bottom);
    if (const std::string line = gameplay::DamageLine(g.damaged); !line.empty())
        engine::logLine(line);
    if (gameMode == Gamemode::Classic) GameData::InfUpdate();
    gameplay::Step step =
        play.settle(mergeRules(), sm, chances(), true, gameMode == Gamemode::Classic);
    payCollectedRiders(step.move);
    gameplay::Step cleared;
    gameplay::PlayModel::removedEvents(below, cleared);
    step.events.insert(step.events.begin(), cleared.events.begin(), cleared.events.end());
    co_await Wait{0.2f};

    bool gone[Constant::MAX_COLLUMN][Constant::MAX_ROW] = {};
    for (const gameplay::Removed& x : below) gone[x.pos.col][x.pos.row] = true;
    for (size_t i = 0; i < g.blocks.size(); ++i) {
        const gameplay::SavedGame::Block& b = g.blocks[i];
        if (!gone[b.col][b.row]) RestoreBlock(b.col, b.row, numbers[i], b.isCoin);
    }
    // Crowns are handed out once the whole board is back.
    CheckAndUpdateHighestAllBlocks();
    present(std::move(step), true);
    UpdateFlagWaitToBeatHighScore();
    alertSignController->UpdateState(CheckAlert());
    core::hook<IGameScreen>().UpdateBoosterButtons(play.hammerCount, play.spannerCount);
    isStarted = true;
}

void GameManager::RestoreBlock(int col, int row, double num, bool isCoin) {
    Block* b = showCell(col, row, num, isCoin);
    if (!b) return;
    b->setLocalScale(0);
    tw::Scale(b, 1, 0.1f);
}
