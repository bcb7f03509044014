#include <gtest/gtest.h>

#include "core/Constant.h"

// The numbers are saved and the names appear in the automation dump, so both are fixed.
TEST(State, NumbersAndNames) {
    const char* const names[] = {
        "None",
        "TouchToPlay",
        "Playing",
        "PrepareToEnd",
        "End",
        "PrepareToRemove",
        "Remove",
        "UseBoosterRemove",
        "UseBoosterRemove01",
        "UseBoosterSwap",
        "UseBoosterSwap01",
        "UseBoosterSwap02",
        "UseBoosterDouble",
        "UseBoosterDouble01",
        "TutorialStep00",
        "TutorialStep01",
        "TutorialStep02",
        "TutorialStep03",
        "TutorialStep04",
    };
    for (int i = 0; i < 19; ++i) {
        EXPECT_STREQ(ToString(static_cast<State>(i)), names[i]) << i;
    }
    EXPECT_STREQ(ToString(static_cast<State>(19)), "?");
}
