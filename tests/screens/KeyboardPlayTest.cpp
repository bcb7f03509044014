// Play by keys goes where taps go: the board's touch surface for aiming and shooting, the
// buttons' own presses for popups, the game bar's pause button for the back key.
#include <gtest/gtest.h>

#include <set>

#include "gameplay/BoardFixture.h"

namespace {

nlohmann::json Popups(Board& b) {
    return b.dump()["popups"];
}

// The same board and waiting block as a fresh game with this seed.
nlohmann::json BoardAfter(const std::string& moves) {
    Board b;
    b.run("cell 1 0 8\ncell 3 0 4\npreview 8\nnext 4");
    b.run(moves);
    b.run("settle");
    auto d = b.dump();
    return {d["board"], d["score"]};
}

TEST(KeyboardPlay, AimAndShootByKeysLandsTheBlockWhereTapsWould) {
    struct Case {
        int column;
        std::string keys;  // starting from the middle column
    };
    const Case cases[] = {
        {2, "key space"},
        {1, "key left\nkey space"},
        {0, "key a\nkey left\nkey left\nkey enter"},  // the edge holds the aim
        {3, "key right\nkey return"},
        {4, "key d\nkey right\nkey pad:dpright\nkey pad:a"},
        {1, "key pad:dpleft\nkey pad:dpleft\nkey right\nkey space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(BoardAfter(c.keys), BoardAfter("shoot " + std::to_string(c.column)));
    }
    // Keys that aim elsewhere do land elsewhere: the comparison can fail.
    EXPECT_NE(BoardAfter("key left\nkey space"), BoardAfter("shoot 3"));
}

TEST(KeyboardPlay, BackClosesTheTopPopupThenPauses) {
    Board b;
    b.run("popup ShopDiamond\nwait 0.6");
    ASSERT_EQ(Popups(b), nlohmann::json({"ShopDiamond"}));
    b.run("key escape\nwait 0.6");
    EXPECT_EQ(Popups(b), nlohmann::json::array());
    b.run("key escape\nwait 0.6");
    EXPECT_EQ(Popups(b), nlohmann::json({"Pause"}));
    EXPECT_EQ(b.dump()["timeScale"], 0) << "the pause screen's own opening stops the clock";
    // The controller's Start is the same back key: it closes the pause screen again.
    b.run("key pad:start\nwait 0.6");
    EXPECT_EQ(Popups(b), nlohmann::json::array());
    b.run("key pad:b\nwait 0.6");
    EXPECT_EQ(Popups(b), nlohmann::json({"Pause"}));
}

TEST(KeyboardPlay, BackDoesNothingOverHome) {
    Board b;
    b.run("popup Home\nwait 0.6\nkey escape\nwait 0.6");
    EXPECT_EQ(Popups(b), nlohmann::json({"Home"})) << "home is left by one of its buttons";
}

// The popup's buttons as `buttons` lists them.
std::set<std::string> ButtonsOf(Board& b, const std::string& popup) {
    b.takeOutput();
    b.run("buttons");
    std::set<std::string> out;
    for (const auto& p : nlohmann::json::parse(b.takeOutput()))
        if (p.get<std::string>().rfind(popup + "/", 0) == 0) out.insert(p.get<std::string>());
    return out;
}

// What a press changed, without the clocks (the key way takes a few frames more) and with
// opened files named without each game's own data folder.
nlohmann::json Effect(Board& b) {
    auto d = b.dump();
    for (const char* k : {"time", "frame", "sounds", "focus", "gameDuration"}) d.erase(k);
    for (auto& address : d["opened"]) {
        const std::string a = address;
        address = a.substr(a.rfind('/') + 1);
    }
    return d;
}

TEST(KeyboardPlay, TabAndEnterReachAndPressEveryButtonOfAPopup) {
    for (const std::string popup : {"Pause", "ShopDiamond", "Record", "ChooseMode"}) {
        SCOPED_TRACE(popup);
        std::set<std::string> buttons;
        {
            Board b;
            b.run("popup " + popup + "\nwait 0.6");
            buttons = ButtonsOf(b, popup);
            ASSERT_FALSE(buttons.empty());
            // One round of Tab visits each button once and comes back to the first.
            std::set<std::string> seen;
            std::string first;
            for (size_t i = 0; i <= buttons.size(); ++i) {
                b.run("key tab");
                const auto f = b.dump()["focus"];
                ASSERT_TRUE(f.is_string());
                if (i == 0) first = f;
                if (i == buttons.size())
                    EXPECT_EQ(f, first);
                else
                    EXPECT_TRUE(seen.insert(f).second) << f << " twice";
            }
            EXPECT_EQ(seen, buttons);
            // Shift+Tab goes back the same way.
            b.run("key shift+tab");
            if (buttons.size() > 1) {
                EXPECT_NE(b.dump()["focus"], first);
            }
            b.run("key tab");
            EXPECT_EQ(b.dump()["focus"], first);
        }
        for (const std::string& button : buttons) {
            SCOPED_TRACE(button);
            Board byTap, byKey;
            for (Board* b : {&byTap, &byKey}) b->run("popup " + popup + "\nwait 0.6");
            byTap.run("tap " + button + "\nwait 1");
            for (int i = 0; i < 40 && byKey.dump()["focus"] != button; ++i) byKey.run("key tab");
            ASSERT_EQ(byKey.dump()["focus"], button);
            byKey.run("key enter\nwait 1");
            EXPECT_EQ(Effect(byKey), Effect(byTap));
        }
    }
}

TEST(KeyboardPlay, TheFirstConfirmOverANewPopupOnlyShowsTheRing) {
    Board b;
    b.run("popup Pause\nwait 0.6\nkey space");
    EXPECT_EQ(Popups(b), nlohmann::json({"Pause"}));
    EXPECT_TRUE(b.dump()["focus"].is_string()) << "the ring shows on the first button";
}

TEST(KeyboardPlay, UnknownKeysAreAnError) {
    Board b;
    EXPECT_NE(b.tryRun("key q"), "");
    EXPECT_NE(b.tryRun("key pad:nothing"), "");
    EXPECT_NE(b.tryRun("key"), "");
}

}  // namespace
