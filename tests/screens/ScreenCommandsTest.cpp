#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "screens/ScreenCommands.h"

using namespace screens_test;

TEST_F(ScreensTest, DriverCommandsAndDump) {
    struct Case {
        std::vector<std::string> words;
        bool handled;
        bool fails;
        bool moves;
        std::vector<std::string> popupsAfter;
    } const cases[] = {
        {{"tap", "x"}, false, false, false, {}},
        {{"close"}, true, true, false, {}},
        {{"closeall"}, true, true, false, {}},
        {{"popup"}, true, true, false, {}},
        {{"popup", "Nowhere"}, true, true, false, {}},
        {{"popup", "Home"}, true, false, true, {"Home"}},
        {{"popup", "Home"}, true, false, false, {"Home"}},
        {{"popup", "Pause"}, true, false, true, {"Home", "Pause"}},
        {{"close", "now"}, true, true, false, {"Home", "Pause"}},
        {{"close"}, true, false, true, {"Home"}},
        {{"popup", "Record"}, true, false, true, {"Home", "Record"}},
        {{"closeall"}, true, false, true, {}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(runScreenCommand(c.words, error), c.handled) << c.words[0];
        EXPECT_EQ(!error.empty(), c.fails) << c.words[0] << ": " << error;
        EXPECT_EQ(screensAtRest(), !c.moves) << c.words[0];
        int guard = 0;
        while (!screensAtRest() && guard++ < 120) frames(1);
        EXPECT_TRUE(screensAtRest());
        nlohmann::json dump;
        addScreenDump(dump);
        EXPECT_EQ(dump["popups"], nlohmann::json(c.popupsAfter)) << c.words[0];
    }
}

TEST(ScreenCommands, WithoutAManager) {
    engine::World world;
    engine::World::Scope scope(world);
    std::string error;
    EXPECT_TRUE(runScreenCommand({"popup", "Home"}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(screensAtRest());
    nlohmann::json dump;
    addScreenDump(dump);
    EXPECT_EQ(dump["popups"], nlohmann::json::array());
}
