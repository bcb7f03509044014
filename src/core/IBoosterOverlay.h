#pragma once
// The dark cover that lies over the game while a booster waits for its block, with the
// instruction, the lifted button and the flying tool (`BoosterOverlay` on the game screen
// provides it). Without it the boosters work unseen.
#include "engine/Math.h"

class IBoosterOverlay {
  public:
    virtual ~IBoosterOverlay() = default;
    /// Open the cover for the hammer or the spanner.
    virtual void OnUseBoosterRemove() {}
    virtual void OnUseBoosterSwap() {}
    /// Close it again.
    virtual void AfterUseBoosterHammer() {}
    virtual void AfterUseBoosterSpanner() {}
    /// Send the tool to a world position; the spanner's second move keeps its first one's
    /// animations.
    virtual void HammerGoto(engine::Vec3 world) { (void)world; }
    virtual void SpannerGoto(engine::Vec3 world, bool second) { (void)world, (void)second; }
    /// The cover is open.
    virtual bool IsOpen() { return false; }
};
