#include "gameplay/ShootManager.h"

#include "core/Constant.h"
#include "engine/World.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/Board.h"
#include "gameplay/GameManager.h"

void ShootManager::OnReset() {
    botLimit = Constant::DEFAULT_BOT_LIMIT;
    topLimit = Constant::DEFAULT_TOP_LIMIT;
    currentIndex = Constant::INDEX_TO_REMOVE_SMALLEST_NUM;
    currentNum = 2;
    nextNum = AFramework::PowerOfTwo(botLimit);
}

int ShootManager::DrawOffset(float r) {
    return gameplay::Board::drawOffset(r);
}

void ShootManager::UpdateNum() {
    currentNum = nextNum;
    GameManager* gm = GameManager::TryInstance();
    float r = gm ? gm->play.rng.value() : world()->rng.value();
    nextNum = AFramework::PowerOfTwo(botLimit + DrawOffset(r));
}

bool ShootManager::OnHighestNumberChange() {
    // Without a GameManager the range stays put and the answer is false.
    GameManager* gm = GameManager::TryInstance();
    return gm && follow(gm->play.highestNum);
}

void ShootManager::UpdateLimit() {
    botLimit = gameplay::Board::botLimitFor(currentIndex);
    topLimit = gameplay::Board::topLimitFor(currentIndex);
    // Replaces the number already drawn, which could lie below the new bottom; currentNum is left
    // alone.
    nextNum = AFramework::PowerOfTwo(botLimit);
}
