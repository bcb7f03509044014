#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/KeyMap.h"

namespace {

using engine::Key;

// A stick drifts around its threshold while held: one push must give one key, and the next
// key comes only after the stick has been let back towards the middle.
TEST(KeyMap, AStickGivesOneKeyPerPush) {
    engine::StickKeys stick;
    std::vector<Key> got;
    // Held past the threshold; not back far enough (7000); back, pushed again; then left.
    for (int v : {0, 9000, 17000, 15000, 17500, 32767, 9000, 7000, 20000, 3000, 20000, 3000, -20000,
                  -32768, -5000, 0})
        if (auto k = stick.move(v, Key::Left, Key::Right)) got.push_back(*k);
    EXPECT_EQ(got, (std::vector<Key>{Key::Right, Key::Right, Key::Left}));
}

TEST(KeyMap, ShiftTabStepsBack) {
    EXPECT_EQ(engine::keyFromSdl(SDLK_TAB, 0), Key::Next);
    EXPECT_EQ(engine::keyFromSdl(SDLK_TAB, KMOD_RSHIFT), Key::Previous);
    EXPECT_EQ(engine::keyFromSdl(SDLK_q, 0), std::nullopt);
}

}  // namespace
