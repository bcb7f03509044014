/*
 * Checks that a value stored in one scope is unseen in another and still there when the first is
 * reopened.
 */
#include <gtest/gtest.h>

#include "engine/Services.h"

TEST(Services, ScopeIsolatesWorlds) {
    engine::Services a, b;
    {
        engine::Services::Scope s(a);
        engine::Services::current().get<int>() = 3;
    }
    {
        engine::Services::Scope s(b);
        EXPECT_EQ(engine::Services::current().get<int>(), 0);
    }
    engine::Services::Scope s(a);
    EXPECT_EQ(engine::Services::current().get<int>(), 3);
}
