// The skin chooser: buying once, refusing when short, using a skin re-themes every screen,
// and the list opens at the skin that matters.
#include "analytics/RemoteConfigManager.h"
#include "engine/World.h"
#include "progression/RewardTestSupport.h"
#include "progression/StateChooseSkin.h"
#include "screens/PopupLook.h"
#include "screens/SmallSkinUIElement.h"
#include "screens/StateEnd.h"
#include "screens/StateHome.h"
#include "skins/SkinManager.h"

namespace {
using namespace rewards_test;

const std::string kList = "ChooseSkin/Panel/Card/Content/List/Content/";

std::string skinState(Rewards& g, const std::string& id) {
    const nlohmann::json dump = g.dump();
    for (const auto& s : dump["skins"])
        if (s["id"] == id) return s["state"].get<std::string>();
    return "?";
}

TEST(ChooseSkin, ASkinIsBoughtOnceAndRefusedWhenShort) {
    struct Case {
        int diamonds;
        bool bought;
    } const cases[] = {{299, false}, {300, true}};
    for (const Case& c : cases) {
        Rewards g("setting diamond int " + std::to_string(c.diamonds));
        g.run("popup ChooseSkin\nwait 0.5");
        EXPECT_EQ(skinState(g, "SeaGreen"), "locked");
        ASSERT_EQ(g.tap(kList + "SeaGreen/OnBuyClicked"), "");
        g.run("wait 0.5");
        EXPECT_EQ(skinState(g, "SeaGreen"), c.bought ? "owned" : "locked") << c.diamonds;
        EXPECT_EQ(g.get("diamond"), c.bought ? "0" : std::to_string(c.diamonds));
        EXPECT_EQ(g.bar->payments.size(), c.bought ? 1u : 0u);
        // Short of diamonds, the player is sent to the diamond shop instead.
        const std::vector<std::string> shop{"ChooseSkin", "ShopDiamond"};
        EXPECT_EQ(g.showing(), c.bought ? std::vector<std::string>{"ChooseSkin"} : shop);
        if (!c.bought) g.run("close\nwait 0.5");
        auto& card = *g.in([] {
            return dynamic_cast<StateChooseSkin*>(StateManager::instance()->FindPopup("ChooseSkin"))
                ->CardOf("SeaGreen");
        });
        // Bought, it shows USE with the new mark and the effect; the current skin stays.
        EXPECT_EQ(g.in([&] { return card.useButton->activeSelf(); }), c.bought);
        EXPECT_EQ(g.in([&] { return card.notice->activeSelf(); }), c.bought);
        EXPECT_EQ(g.in([&] { return card.unlockEffect != nullptr; }), c.bought);
        EXPECT_EQ(g.get("currentSkin"), "null");
        // A second purchase of the same skin spends nothing.
        g.in([&] { card.OnBuyClicked(); });
        g.run("wait 0.5");
        EXPECT_EQ(g.bar->payments.size(), c.bought ? 1u : 0u);
    }
}

TEST(ChooseSkin, TheEndScreenShowsTheSkinASharingWouldUnlock) {
    struct Case {
        const char* preset;
        bool shown;
    } const cases[] = {
        {"", true}, {"setting unlockedSkinCoral int 1", false},  // already owned: nothing to offer
    };
    for (const Case& c : cases) {
        Rewards g(c.preset);
        g.in([] { RemoteConfigManager::instance().freeSkinShare = "Coral"; });
        g.run("popup End\nwait 1.5");
        auto& end = *g.in(
            [] { return dynamic_cast<StateEnd*>(StateManager::instance()->FindPopup("End")); });
        EXPECT_EQ(g.in([&] { return end.smallSkin->activeInHierarchy(); }), c.shown) << c.preset;
        if (c.shown) {
            EXPECT_EQ(g.in([&] { return end.smallSkin->nameText->text; }), "CORAL");
            EXPECT_EQ(g.in([&] { return end.smallSkin->foreground->color; }),
                      g.in([] { return SkinManager::instance().GetSkinByID("Coral")->bgColor; }));
        }
    }
}

TEST(ChooseSkin, UsingASkinReThemesTheGameAndTheOpenPopup) {
    Rewards g("setting diamond int 300");
    g.run("popup Home\nwait 0.5\ntap Home/OnThemeClicked\nwait 0.5");
    ASSERT_EQ(g.showing(), (std::vector<std::string>{"Home", "ChooseSkin"}));
    ASSERT_EQ(g.tap(kList + "SeaGreen/OnBuyClicked"), "");
    g.run("wait 0.3");
    ASSERT_EQ(g.tap(kList + "SeaGreen/OnUseClicked"), "");
    g.run("wait 0.6");
    EXPECT_EQ(g.showing(), std::vector<std::string>{"Home"});
    EXPECT_EQ(g.get("currentSkin"), "\"SeaGreen\"");
    EXPECT_EQ(skinState(g, "SeaGreen"), "current");
    EXPECT_EQ(skinState(g, "Default"), "owned");
    g.in([&] {
        const SkinProperty& s = *SkinManager::instance().GetSkinByID("SeaGreen");
        // The game behind the popups takes the skin's background, and the open home screen
        // its card colour.
        EXPECT_EQ(g.app().world().camera.background, s.bgColor);
        auto& home = *dynamic_cast<StateHome*>(StateManager::instance()->stateHome);
        EXPECT_EQ(home.card->color, PopupPalette::Current().panel);
        EXPECT_EQ(home.title->color, s.aText);
        return 0;
    });
    // Using it cleared its new mark; the default skin can be used again, it is free.
    EXPECT_EQ(g.get("newUnlockedSkinSeaGreen"), "0");
    // The list opens at the current skin; a drag over the cards brings the first one back
    // without using the card the drag began on.
    g.run("tap Home/OnThemeClicked\nwait 0.5");
    EXPECT_FALSE(g.tappable(kList + "Default/OnUseClicked"));
    g.run("press 540 900\nmove 540 1000\nmove 540 1200\nmove 540 1400\nrelease 540 1400\nwait 0.5");
    EXPECT_EQ(g.get("currentSkin"), "\"SeaGreen\"");
    ASSERT_TRUE(g.tappable(kList + "Default/OnUseClicked"));
    ASSERT_EQ(g.tap(kList + "Default/OnUseClicked"), "");
    g.run("wait 0.6");
    EXPECT_EQ(g.get("currentSkin"), "\"Default\"");
}

TEST(ChooseSkin, OpensAtTheNewSkinElseTheCurrentOne) {
    Rewards g(
        "setting diamond int 5000\nsetting currentSkin text HotPink\n"
        "setting unlockedSkinHotPink int 1");
    auto top = [&] {
        return g.in([] {
            auto* c =
                dynamic_cast<StateChooseSkin*>(StateManager::instance()->FindPopup("ChooseSkin"));
            return c->targetToSnap ? c->targetToSnap->skinId : std::string();
        });
    };
    g.run("popup ChooseSkin\nwait 0.5");
    EXPECT_EQ(top(), "HotPink");
    g.in([] {
        dynamic_cast<StateChooseSkin*>(StateManager::instance()->FindPopup("ChooseSkin"))
            ->CardOf("Coral")
            ->OnBuyClicked();
    });
    g.run("wait 0.3\nclose\nwait 0.6\npopup ChooseSkin\nwait 0.5");
    EXPECT_EQ(top(), "Coral");
    EXPECT_TRUE(g.tappable(kList + "Coral/OnUseClicked"));
}

}  // namespace
