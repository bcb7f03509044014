#include "app/LoadingMerge.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "skins/BlockUI.h"

namespace app {

using namespace engine;

namespace {
constexpr float kBlock = 170;  ///< a block's side on the reference canvas
constexpr float kApart = 150;  ///< each block's distance from the middle before they slide
// The phases of one merge, in seconds from its start.
constexpr float kPopIn = 0.2f, kSlide = 0.45f, kMeet = 0.75f, kSettle = 0.95f, kFade = 1.3f;

float clamp01(float x) {
    return std::clamp(x, 0.f, 1.f);
}
/// An overshooting ease for pops: 0 to 1 through about 1.1.
float outBack(float x) {
    const float c = 1.70158f, y = x - 1;
    return 1 + (c + 1) * y * y * y + c * y * y;
}
}  // namespace

LoadingMerge::LoadingMerge() : UINode("LoadingMerge") {
    for (BlockUI** b : {&left_, &right_, &made_}) {
        *b = add<BlockUI>("Block");
        (*b)->place({0.5f, 0.5f}, {0, 0}, {kBlock, kBlock});
    }
    Show(0);
}

void LoadingMerge::onUpdate() {
    Show(time_ + World::require().time.unscaledDeltaTime);
}

bool LoadingMerge::merged() const {
    return made_->activeSelf();
}

void LoadingMerge::Show(float seconds) {
    time_ = seconds;
    const int k = static_cast<int>(std::floor(time_ / kPeriod));
    const float t = time_ - static_cast<float>(k) * kPeriod;
    const int pair = k % kMerges;
    if (pair != pair_) {
        pair_ = pair;
        left_->UpdateBlockUI(pair, 1);
        right_->UpdateBlockUI(pair, 1);
        made_->UpdateBlockUI(pair + 1, 1);
    }
    const bool met = t >= kMeet;
    left_->setActive(!met);
    right_->setActive(!met);
    made_->setActive(met);
    if (!met) {
        const float pop = t < kPopIn ? outBack(clamp01(t / kPopIn)) : 1.f;
        // They speed up as they close in, as a shot block does.
        const float s = clamp01((t - kSlide) / (kMeet - kSlide));
        const float x = kApart * (1 - s * s);
        left_->anchoredPosition = {-x, 0};
        right_->anchoredPosition = {x, 0};
        left_->setLocalScale(pop);
        right_->setLocalScale(pop);
        return;
    }
    // The merged block bursts a little larger and settles, then fades for the next pair.
    const float settle = clamp01((t - kMeet) / (kSettle - kMeet));
    const float fade = clamp01((t - kFade) / (kPeriod - kFade));
    made_->setLocalScale((1.3f - 0.3f * settle) * (1 - 0.2f * fade));
    made_->groupAlpha = 1 - fade;
}

}  // namespace app
