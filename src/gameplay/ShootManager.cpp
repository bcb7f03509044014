#include "gameplay/ShootManager.h"

#include <cmath>

#include "core/Constant.h"
#include "engine/World.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/GameManager.h"

void ShootManager::OnReset() {
    botLimit = Constant::DEFAULT_BOT_LIMIT;
    topLimit = Constant::DEFAULT_TOP_LIMIT;
    currentIndex = Constant::INDEX_TO_REMOVE_SMALLEST_NUM;
    currentNum = 2;
    nextNum = AFramework::PowerOfTwo(botLimit);
}

int ShootManager::DrawOffset(float r) {
    // Single-precision thresholds, tested in this order, each strict.
    if (r > 0.78f) return 0;
    if (r > 0.59f) return 1;
    if (r > 0.42f) return 2;
    if (r > 0.27f) return 3;
    if (r > 0.13f) return 4;
    return 5;
}

void ShootManager::UpdateNum() {
    currentNum = nextNum;
    float r = world()->rng.value();
    nextNum = AFramework::PowerOfTwo(botLimit + DrawOffset(r));
}

bool ShootManager::OnHighestNumberChange() {
    GameManager* gm = GameManager::TryInstance();
    if (!gm) return false;
    double h = gm->highestNum;
    if (h >= AFramework::PowerOfTwo(currentIndex)) {
        int e;
        std::frexp(h, &e);  // h = m * 2^e with m in [0.5, 1): floor(log2 h) = e - 1
        currentIndex = (e - 1) + 1;
        UpdateLimit();
        return true;
    }
    return false;
}

void ShootManager::UpdateLimit() {
    botLimit = currentIndex - 13;
    topLimit = currentIndex - 7;
    nextNum = AFramework::PowerOfTwo(botLimit);
}
