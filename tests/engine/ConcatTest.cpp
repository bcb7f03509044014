// Texts built piece by piece: integers of every width read as std::to_string writes them.
#include <gtest/gtest.h>

#include <climits>

#include "engine/Concat.h"

using engine::Concat;

TEST(Concat, JoinsTextsCharactersAndIntegers) {
    const std::string who = "Player 42";
    EXPECT_EQ(Concat("#", 3, "   ", who, "   ", 1234567890123LL), "#3   Player 42   1234567890123");
    EXPECT_EQ(Concat("(", 0, "/", 5u, ")"), "(0/5)");
    EXPECT_EQ(Concat("-", -7L, '%'), "--7%");
    EXPECT_EQ(Concat(LLONG_MIN), std::to_string(LLONG_MIN));
    EXPECT_EQ(Concat(ULLONG_MAX), std::to_string(ULLONG_MAX));
    EXPECT_EQ(Concat(), "");
}
