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
        {{"popup", "Pause"}, true, false, true, {"Home", "Record", "Pause"}},
        // Home has no close: everything above it goes, home stays, and nothing is wrong.
        {{"closeall"}, true, false, true, {"Home"}},
        // With nothing but home left there is nothing a close could do.
        {{"close"}, true, true, false, {"Home"}},
        {{"closeall"}, true, true, false, {"Home"}},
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
    std::string error;
    runScreenCommand({"close"}, error);
    EXPECT_EQ(error, "\"Home\" has no close; tap one of its buttons");
    EXPECT_EQ(popup("Home")->exits, 0);
}

TEST_F(ScreensTest, CloseAllEndsWhereAPlayerWouldStop) {
    auto closeAll = [&] {
        std::string error;
        runScreenCommand({"closeall"}, error);
        run(0.5f);
        return error;
    };
    // A close that refuses for now is tried twice, then left showing.
    for (const char* name : {"Pause", "Record"}) sm.LoadPopup(name);
    popup("Record")->leaves = false;
    EXPECT_EQ(closeAll(), "\"Record\" does not close now");
    EXPECT_EQ(popup("Record")->closes, 2);
    EXPECT_EQ(showing(), (std::vector<std::string>{"Pause", "Record"}));
    // Once something closed, the stop is no error.
    popup("Record")->leaves = true;
    popup("Pause")->leaves = false;
    EXPECT_EQ(closeAll(), "");
    EXPECT_EQ(showing(), std::vector<std::string>{"Pause"});
    // A close may open the next popup; a chain of them is followed to its end...
    popup("Pause")->leaves = true;
    popup("Pause")->opens = "ChooseMode";
    popup("ChooseMode")->opens = "Home";
    EXPECT_EQ(closeAll(), "");
    EXPECT_EQ(showing(), std::vector<std::string>{"Home"});
    // ...and one that never ends is cut off.
    popup("Home")->closable = true;
    popup("Home")->opens = "Record";
    popup("Record")->opens = "Home";
    EXPECT_EQ(closeAll(), "popups kept opening after 32 closes");
    EXPECT_EQ(showing().size(), 1u);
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
