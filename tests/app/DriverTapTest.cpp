// The driver's tap and buttons on a small screen: real presses that honour shields, groups and
// the interactable flag.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Driver.h"
#include "engine/App.h"
#include "engine/ui/Widgets.h"

namespace {

using engine::Button;
using engine::Image;
using engine::UINode;

// Holds a headless app with four buttons in one column and a counter for clicks that land, so a
// test can run a script through the driver and compare output, status and clicks. Off and Gone
// share `off`, which therefore stays 0 only if neither is clicked. The app outlives each `run`, so
// counts add up from script to script.
struct Screen {
    engine::App app{engine::AppOptions{.headless = true}};
    int play = 0, locked = 0, off = 0;

    Screen() {
        engine::World::Scope scope(app.world());
        auto* screen = app.world().canvas().add<UINode>("Screen");
        screen->stretch();
        auto button = [&](const char* name, float y, int* clicks) {
            auto* b = screen->add<Button>(name);
            b->place({0.5f, 0.5f}, {0, y}, {400, 160});
            // The listener keeps a pointer into this Screen, so the object must stay where it was
            // built.
            b->addListener([clicks] { ++*clicks; });
            return b;
        };
        button("Play", 400, &play)->add<Image>("Icon")->place({0.5f, 0.5f}, {0, 0}, {60, 60});
        button("Locked", 0, &locked);
        button("Off", -400, &off)->interactable = false;
        button("Gone", -700, &off)->setActive(false);
        // Added last and larger than Locked, it spans y -100 to 100 against the button's -80 to
        // 80, and stays clear of Play, which starts at 320.
        screen->add<Image>("Shield")->place({0.5f, 0.5f}, {0, 0}, {500, 200});  // over Locked
    }

    int run(const std::string& script, std::string* out, std::string* err) {
        std::istringstream in(script);
        std::ostringstream o, e;
        app::Driver driver(app, o, e);
        int status = driver.run(in);
        *out = o.str();
        *err = e.str();
        return status;
    }
};

TEST(DriverTap, ButtonsListsOnlyWhatATapWouldReach) {
    Screen s;
    std::string out, err;
    EXPECT_EQ(s.run("buttons\n", &out, &err), 0);
    EXPECT_EQ(out, "[\"Screen/Play\"]\n");
}

TEST(DriverTap, TapPressesAndReleasesForReal) {
    Screen s;
    std::string out, err;
    // A press that is blocked or ignored is still a successful command, hence status 0.
    EXPECT_EQ(s.run("tap Screen/Play\ntap Screen/Locked\ntap Screen/Off\n", &out, &err), 0) << err;
    EXPECT_EQ(s.play, 1);
    EXPECT_EQ(s.locked, 0) << "the shield takes the press";
    EXPECT_EQ(s.off, 0) << "not interactable";

    EXPECT_EQ(s.run("tap Screen/Play\n\ntap Screen/Gone\ntap Screen/Play\n", &out, &err), 2);
    EXPECT_EQ(err.rfind("error: 3: ", 0), 0u) << err;
    EXPECT_EQ(s.play, 2) << "the script stops at the failing line";
}

}  // namespace
