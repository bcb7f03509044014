#pragma once
// The loading screen's little show: two of the game's blocks slide together and merge into
// the next number, over and over, climbing from 2. Three blocks and no allocation a frame,
// so it costs the start-up nothing.
#include "engine/ui/UINode.h"

class BlockUI;

namespace app {

class LoadingMerge : public engine::UINode {
  public:
    /// Seconds one merge takes, from the pair popping in to the merged block fading.
    static constexpr float kPeriod = 1.5f;
    /// Merges before the show starts again from 2.
    static constexpr int kMerges = 10;

    LoadingMerge();
    bool wantsUpdate() const override { return true; }
    void onUpdate() override;
    /// Set the show to `seconds` after it began.
    void Show(float seconds);
    /// The block index of the pair merging now (0 for two 2s).
    int pairIndex() const { return pair_; }
    /// Whether the merged block shows (the pair has met).
    bool merged() const;

  private:
    BlockUI* left_;
    BlockUI* right_;
    BlockUI* made_;
    float time_ = 0;
    int pair_ = -1;
};

}  // namespace app
