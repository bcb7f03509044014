#pragma once
// The numbers of the waiting block and the one after it, and the range new numbers come from.
#include "engine/Node.h"
#include "framework/MonoSingleton.h"
#include "gameplay/PlayModel.h"

class ShootManager : public engine::Node,
                     public gameplay::Range,
                     public MonoSingleton<ShootManager> {
  public:
    ShootManager() : Node("ShootManager") {}
    bool wantsUpdate() const override { return false; }
    void onCreated() override { registerInstance(this); }
    ~ShootManager() override { unregisterInstance(this); }

    double CurrentNum() const { return currentNum; }
    double NextNum() const { return nextNum; }
    int BotLimit() const { return botLimit; }
    int TopLimit() const { return topLimit; }

    void OnReset();
    /// The waiting number becomes the drawn one; draw the number after it.
    void UpdateNum();
    /// Raise the range if the highest number reached 2^currentIndex; true if it rose.
    bool OnHighestNumberChange();
    void UpdateLimit();
    /// One draw of an exponent offset (0..5) from a uniform value.
    static int DrawOffset(float r);
};
