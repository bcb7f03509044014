// The game in progress as one JSON text per mode, and its restore.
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

/// A member read as a number; `fallback` when it is missing or not a number (a damaged text
/// must never crash the game).
double numberOr(const json& j, const char* key, double fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

/// A whole-number member; nothing when it is missing or not a whole number in range.
std::optional<int> intMember(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return AFramework::ToIntChecked(it->get<double>());
}

/// A count of the saved game: 0 when missing, and when damaged, with a log line.
int countOr0(const json& j, const char* key) {
    if (auto v = intMember(j, key)) return *v;
    if (j.contains(key))
        engine::logLine(std::string("saved game: ") + key +
                        " is not a whole number in range; read as 0");
    return 0;
}

bool boolOr(const json& j, const char* key, bool fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
}  // namespace

namespace {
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

void GameManager::UpdateGameData(bool force) {
    currentGameData = json::object();
    if (gameState_ == State::End || (score == 0 && !force)) {
        savedText_.clear();
        return;
    }
    // Written by hand: this runs after every settled move, and building a JSON tree of the
    // board each time costs more than the rest of the move.
    ShootManager& sm = ShootManager::instance();
    std::string t;
    t.reserve(1024);
    t += "{\"hammerCount\":";
    putNumber(t, hammerCount);
    t += ",\"SpannerCount\":";
    putNumber(t, spannerCount);
    t += ",\"gameDuration\":";
    putNumber(t, gameDuration);
    t += ",\"score\":";
    putNumber(t, score);
    t += ",\"blockHolderPosY\":";
    putNumber(t, blockHolder->position().y);
    t += ",\"currentNumIndex\":";
    putNumber(t, indexOf(sm.currentNum));
    t += ",\"nextIndex\":";
    putNumber(t, indexOf(sm.nextNum));
    t += ",\"blocks\":[";
    bool first = true;
    for (int c = 0; c < Constant::MAX_COLLUMN; ++c)
        for (int r = 0; r < Constant::MAX_ROW; ++r) {
            const gameplay::Cell& cell = board.at(c, r);
            if (cell.empty()) continue;
            if (!first) t += ',';
            first = false;
            t += "{\"col\":";
            putNumber(t, c);
            t += ",\"row\":";
            putNumber(t, r);
            t += ",\"index\":";
            putNumber(t, cell.diamond ? 0 : indexOf(cell.num));
            t += cell.diamond ? ",\"isCoin\":true}" : ",\"isCoin\":false}";
        }
    t += "],\"highestNum\":";
    putNumber(t, highestNum);
    t += canRevive ? ",\"canRevive\":true" : ",\"canRevive\":false";
    t += ",\"reviveCount\":";
    putNumber(t, reviveCount);
    t += '}';
    GameData::SaveGameData(t);
    savedText_ = std::move(t);
}

void GameManager::SaveGameData() {
    GameData::SaveGameData(currentGameData.empty() ? savedText_ : currentGameData.dump());
}

void GameManager::ClearGameData() {
    GameData::SaveGameData("");
}

double GameManager::GetHighNumberMax() const {
    double best = highestNum;
    for (const std::string& text :
         {GameData::GetGameDataClassic(), GameData::GetGameDataTimeMode()}) {
        auto j = AFramework::ReadOrderedJson(text);
        if (j && j->is_object()) best = std::max(best, numberOr(*j, "highestNum", 0));
    }
    return best;
}

Task GameManager::RestoreGame() {
    const json g = currentGameData;
    ShootManager& sm = ShootManager::instance();
    alertSignController->UpdateState(CheckAlert());
    isDoingAnimShoot = true;
    gameDuration = static_cast<float>(numberOr(g, "gameDuration", 0));
    score = numberOr(g, "score", 0);
    highestNum = numberOr(g, "highestNum", 0);
    hammerCount = countOr0(g, "hammerCount");
    spannerCount = countOr0(g, "SpannerCount");
    if (highestNum >= 2048) canShowAdbreak = true;
    canRevive = boolOr(g, "canRevive", true);
    reviveCount = countOr0(g, "reviveCount");
    blockHolder->setPosition({0, Constant::BLOCKS_HOLDER_START_Y, 0});
    if (g.contains("currentNum")) {
        sm.currentNum = numberOr(g, "currentNum", 2);
        sm.nextNum = numberOr(g, "next", 2);
    } else {
        sm.currentNum = std::exp2(numberOr(g, "currentNumIndex", 1));
        sm.nextNum = std::exp2(numberOr(g, "nextIndex", 1));
    }
    IncreaseScore(true);
    UpdatePreviewBlock01();
    co_await Wait{0.2f};

    auto it = g.find("blocks");
    if (it != g.end() && it->is_array()) {
        for (const json& e : *it) {
            if (!e.is_object()) continue;
            int col = intMember(e, "col").value_or(-1);
            int row = intMember(e, "row").value_or(-1);
            if (!gameplay::Board::inside(col, row) || !board.at(col, row).empty()) {
                engine::logLine(
                    "saved game: a block outside the board or on a taken cell is skipped");
                continue;
            }
            bool isCoin = boolOr(e, "isCoin", false);
            double num;
            if (e.contains("index")) {
                double index = numberOr(e, "index", 1);
                num = index == -1 ? -1 : std::exp2(index);
            } else {
                num = numberOr(e, "num", 2);
            }
            if (!isCoin && num > highestNum) highestNum = num;
            RestoreBlock(col, row, num, isCoin);
        }
    }
    sm.OnHighestNumberChange();
    double bottom = AFramework::PowerOfTwo(sm.botLimit);
    // Diamond blocks carry no number, so the range never clears them.
    for (const gameplay::Removed& x : board.removeBelow(bottom)) {
        if (Block* b = blocks[x.pos.col][x.pos.row]) GPoolManager::Despawn(b);
        blocks[x.pos.col][x.pos.row] = nullptr;
    }
    if (gameMode == Gamemode::Classic) GameData::InfUpdate();
    StartCoroutine(CheckAndShiftBlock(nullptr));
    UpdateFlagWaitToBeatHighScore();
    alertSignController->UpdateState(CheckAlert());
    core::hook<IGameScreen>().UpdateBoosterButtons(hammerCount, spannerCount);
    isStarted = true;
}

void GameManager::RestoreBlock(int col, int row, double num, bool isCoin) {
    if (!isCoin && num == -1) {
        // Before the "infUpdate" flag, -1 was an older game's marker for 2^31.
        if (GameData::NotInfUpdate()) {
            num = std::exp2(31);
            highestNum = num;
        } else {
            hasInf = true;
        }
    }
    Block* b = SetCell(col, row, num, isCoin);
    if (!b) return;
    b->setLocalScale(0);
    tw::Scale(b, 1, 0.1f);
}
