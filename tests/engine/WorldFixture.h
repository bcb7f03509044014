#pragma once
// A fresh world entered on this thread, stepped in frames of 1/60 s and counting its steps.
#include <gtest/gtest.h>

#include "engine/World.h"

namespace enginetest {

class WorldTest : public ::testing::Test {
  protected:
    engine::World world;
    engine::World::Scope scope{world};
    int stepNo = 0;  ///< number of the step running now (1 for the first), or of the last one

    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            ++stepNo;
            world.step(1.f / 60);
        }
    }
};

}  // namespace enginetest
