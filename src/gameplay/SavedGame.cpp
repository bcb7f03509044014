// The game in progress as one JSON text per mode, and its restore.
#include <charconv>
#include <cmath>

#include "data/GameData.h"
#include "engine/Log.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "framework/GPoolManager.h"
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
            Block* b = blocks[c][r];
            if (!b) continue;
            if (!first) t += ',';
            first = false;
            t += "{\"col\":";
            putNumber(t, c);
            t += ",\"row\":";
            putNumber(t, r);
            t += ",\"index\":";
            putNumber(t, b->isCoin ? 0 : indexOf(b->num));
            t += b->isCoin ? ",\"isCoin\":true}" : ",\"isCoin\":false}";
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
        json j = json::parse(text, nullptr, false);
        if (j.is_object()) best = std::max(best, numberOr(j, "highestNum", 0));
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
    hammerCount = static_cast<int>(numberOr(g, "hammerCount", 0));
    spannerCount = static_cast<int>(numberOr(g, "SpannerCount", 0));
    if (highestNum >= 2048) canShowAdbreak = true;
    canRevive = boolOr(g, "canRevive", true);
    reviveCount = static_cast<int>(numberOr(g, "reviveCount", 0));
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
            int col = static_cast<int>(numberOr(e, "col", -1));
            int row = static_cast<int>(numberOr(e, "row", -1));
            if (col < 0 || col >= Constant::MAX_COLLUMN || row < 0 || row >= Constant::MAX_ROW ||
                blocks[col][row]) {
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
    for (int c = 0; c < Constant::MAX_COLLUMN; ++c)
        for (int r = 0; r < Constant::MAX_ROW; ++r) {
            Block* b = blocks[c][r];
            // Diamond blocks carry no number, so the range never clears them.
            if (!b || b->isCoin || b->num == -1 || b->num >= bottom) continue;
            blocks[c][r] = nullptr;
            GPoolManager::Despawn(b);
        }
    if (gameMode == Gamemode::Classic) GameData::InfUpdate();
    StartCoroutine(CheckAndShiftBlock(nullptr));
    UpdateFlagWaitToBeatHighScore();
    alertSignController->UpdateState(CheckAlert());
    isStarted = true;
}

void GameManager::RestoreBlock(int col, int row, double num, bool isCoin) {
    auto* b = GPoolManager::Spawn<Block>(blockTemplate());
    if (!b) return;
    b->setParent(blockHolder, false);
    b->setLocalPosition(GetBlockPos(col, row));
    if (isCoin) {
        b->SetDiamond();
        hasDiamondOnboard = true;
    } else {
        if (num == -1) {
            // Before the "infUpdate" flag, -1 was an older game's marker for 2^31.
            if (GameData::NotInfUpdate()) {
                num = std::exp2(31);
                highestNum = num;
            } else {
                hasInf = true;
            }
        }
        b->SetNumber(num);
    }
    blocks[col][row] = b;
    CheckConditionAndEnqueueBlock(b);
    b->setLocalScale(0);
    tw::Scale(b, 1, 0.1f);
}
