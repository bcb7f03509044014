/*
 * Drives SkinManager through scripted profile hooks and checks what it answers: colours, overlays,
 * pictures, prices, the current skin and the free-skin offer. The manager is created by the first
 * skins() call in a world and reads the stored skin then, so hooks that matter at creation are set
 * before that call. Hooks for prices, unlocks and themes are asked later and may be swapped
 * between cases. Current skin and prices stay in the manager from one call to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Log.h"
#include "skins/SkinTestSupport.h"

TEST_F(SkinWorldTest, BlockColoursWrapAroundTheTable) {
    const auto& table = skins().CurrentSkinProperty().blockColors;
    ASSERT_EQ(table.size(), 13u);
    struct Case {
        // The entry is the index modulo 13, brought back to a positive number: 14 gives 1, 307
        // gives 8, and -2 gives 11. -1 is left out because it means the infinite block.
        int index, entry;
    } const cases[] = {{0, 0}, {12, 12}, {13, 0}, {14, 1}, {26, 0}, {307, 307 % 13}, {-2, 11}};
    for (const auto& c : cases) {
        EXPECT_EQ(skins().GetBlockColor(c.index), table[c.entry].bgColor) << c.index;
        const auto& s = skins().CurrentSkinProperty();
        // A table entry only says white or black; the actual shade comes from the skin.
        auto want = table[c.entry].textColor == ColorOfTextOfBlock::White ? s.white : s.black;
        EXPECT_EQ(skins().GetTextBlockColor(c.index), want) << c.index;
    }
}

TEST_F(SkinWorldTest, MinusOneIsTheInfiniteBlockInEverySkin) {
    for (const auto& s : skins().skinProperties) {
        skins().UpdateCurrentSkin(s.ID);
        EXPECT_EQ(skins().GetBlockColor(-1), s.infBlock.bgColor) << s.ID;
        EXPECT_EQ(skins().GetTextBlockColor(-1), s.white) << s.ID;
        EXPECT_EQ(skins().GetInfBlock().bgColor, s.infBlock.bgColor) << s.ID;
    }
}

TEST_F(SkinWorldTest, OverlayThresholds) {
    auto& m = skins();
    ASSERT_EQ(m.blockTransparent.size(), 8u);
    // No overlay below a million, M up to a billion, B up to 1e12, then a new picture for every
    // factor of 1000. With d the whole part of log10, the entry is (d / 3 - 4) % 8: 1e15 gives 5 -
    // 4 = 1, and 1e36 gives 8, which wraps to 0. 2^308 is about 5e92, so 30 - 4 = 26 gives entry
    // 2. NaN and infinity have no usable digit count and get no overlay.
    struct Case {
        double value;
        std::shared_ptr<const engine::Mesh> want;
    } const cases[] = {
        {0, nullptr},
        {-1, nullptr},
        {2, nullptr},
        {999999, nullptr},
        {524288, nullptr},
        {1000000, m.blockTransparentM},
        {1048576, m.blockTransparentM},
        {999999999, m.blockTransparentM},
        {1e9, m.blockTransparentB},
        {999999999999, m.blockTransparentB},
        {1e12, m.blockTransparent[0]},
        {std::ldexp(1.0, 40), m.blockTransparent[0]},
        {999999999999999, m.blockTransparent[0]},
        {1e15, m.blockTransparent[1]},
        {1e33, m.blockTransparent[7]},
        {1e36, m.blockTransparent[0]},  // the pictures repeat
        {std::ldexp(1.0, 308), m.blockTransparent[(92 / 3 - 4) % 8]},
        {NAN, nullptr},
        {INFINITY, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.GetTransparentSpriteByValue(c.value), c.want) << c.value;
}

TEST_F(SkinWorldTest, UpdatePrice) {
    // Well-formed JSON with a good Coral price ahead of 10000 nested arrays. Coral must still stay
    // at 300, which shows that nothing is applied before the whole text is accepted.
    static const std::string tooDeep =
        R"({"Coral":1,"x":)" + std::string(10000, '[') + std::string(10000, ']') + "}";
    // An empty remote value sets every checked price to 1000. In a readable object a missing skin
    // drops to 0, while a skin whose price is text, a fraction or too large for an int keeps its
    // authored price and logs. Text that is not a JSON object changes nothing and logs.
    struct Case {
        const char* remote;
        int defaultPrice, coral, catLover;
        bool logs;
    } const cases[] = {
        {"", 1000, 1000, 1000, false},
        {SkinHooks::DefaultSkinPrice(), -1, 300, 2500, false},
        {R"({"Default":-1,"Coral":150})", -1, 150, 0, false},
        {"{}", 0, 0, 0, false},
        {R"({"Coral":"150","Cat Lover":99})", 0, 300, 99, true},  // a text price is ignored
        {R"({"Coral":12.5})", 0, 300, 0, true},
        {R"({"Coral":99999999999})", 0, 300, 0, true},
        {"{\"Coral\":", -1, 300, 2500, true},  // broken JSON keeps every price
        {"[300,500]", -1, 300, 2500, true},
        {"500", -1, 300, 2500, true},
        {tooDeep.c_str(), -1, 300, 2500, true},  // refused whole, not read in part
    };
    for (const auto& c : cases) {
        // Prices stay in the manager, so each case needs its own world; after "{}" the cases that
        // keep every price would otherwise find 0.
        engine::World w;
        engine::World::Scope s(w);
        std::string remote = c.remote;
        auto h = std::make_shared<ScriptedSkinHooks>();
        h->skinPrice = [remote] { return remote; };
        // Provided while the new world is current and before instance() creates its manager.
        core::provide<SkinHooks>(h);
        engine::LogCapture log;
        SkinManager& m = SkinManager::instance();
        m.UpdatePrice();
        EXPECT_EQ(m.GetSkinByID("Default")->dimondToUnlock, c.defaultPrice) << c.remote;
        EXPECT_EQ(m.GetSkinByID("Coral")->dimondToUnlock, c.coral) << c.remote;
        EXPECT_EQ(m.GetSkinByID("Cat Lover")->dimondToUnlock, c.catLover) << c.remote;
        EXPECT_EQ(!log.lines().empty(), c.logs) << c.remote;
    }
}

TEST_F(SkinWorldTest, UnknownStoredSkinFallsBackToTheFirstWithoutRewritingIt) {
    std::string stored = "Velvet";
    int stores = 0;
    // Set before skins() is first called, since creation reads the stored id.
    hooks().getStoredSkin = [&] { return stored; };
    hooks().storeSkin = [&](const std::string& id) { stored = id, ++stores; };
    SkinManager& m = skins();
    // The id is reported as stored, while the properties and the index fall back to the first
    // skin.
    EXPECT_EQ(m.CurrentSkinID(), "Velvet");
    EXPECT_EQ(&m.CurrentSkinProperty(), &m.skinProperties.front());
    EXPECT_EQ(m.CurrentSkinIndex(), 0);
    // A lookup by id has no such fallback, so callers must be ready for null.
    EXPECT_EQ(m.GetSkinByID("Velvet"), nullptr);
    EXPECT_EQ(stores, 0);
    EXPECT_EQ(stored, "Velvet");
}

TEST_F(SkinWorldTest, UpdateCurrentSkinStoresAndRethemes) {
    std::string stored;
    int themed = 0;
    hooks().storeSkin = [&](const std::string& id) { stored = id; };
    // Runs inside UpdateCurrentSkin, which therefore has to store the id and switch to it before
    // announcing the change.
    hooks().onThemeChanged = [&] {
        ++themed;
        // screens re-read their colours here, so the new skin must already answer
        EXPECT_EQ(skins().CurrentSkinID(), stored);
    };
    struct Case {
        const char* id;
        // The skin really shown: an unknown id is stored as given but draws Default.
        const char* drawn;
    } const cases[] = {{"Dark", "Dark"}, {"Cat Lover", "Cat Lover"}, {"Old", "Default"}};
    for (const auto& c : cases) {
        skins().UpdateCurrentSkin(c.id);
        EXPECT_EQ(stored, c.id);
        EXPECT_EQ(skins().CurrentSkinProperty().ID, c.drawn);
        EXPECT_EQ(skins().CurrentSkinIndex(), indexOf(c.drawn));
        EXPECT_EQ(world.camera.background, skins().GetSkinByID(c.drawn)->bgColor);
    }
    EXPECT_EQ(themed, 3);
}

TEST_F(SkinWorldTest, CreationReadsTheStoredSkinAndLetsListsBuild) {
    int built = 0;
    hooks().getStoredSkin = [] { return std::string("Retro"); };
    hooks().onCreated = [&] { ++built; };
    EXPECT_EQ(skins().CurrentSkinProperty().ID, "Retro");
    // A second call must find the same manager, or the lists would be built twice.
    skins();
    EXPECT_EQ(built, 1);
}

TEST_F(SkinWorldTest, IndexToSnap) {
    // The first skin in the list that is marked new wins; without one the current skin is used,
    // and an unknown current id gives index 0. With Sand (12) and Pastel (9) both new, the answer
    // is 9.
    struct Case {
        std::vector<std::string> fresh;
        const char* current;
        const char* want;
    } const cases[] = {
        {{}, "Sand", "Sand"},
        {{}, "Nowhere", "Default"},
        {{"Sand", "Pastel"}, "Dark", "Pastel"},  // list order, not mark order
        {{"Dog Lover"}, "Default", "Dog Lover"},
    };
    for (const auto& c : cases) {
        // Copied into the hook, which stays installed after this turn of the loop.
        auto fresh = c.fresh;
        hooks().isNewUnlock = [fresh](const std::string& id) {
            return std::find(fresh.begin(), fresh.end(), id) != fresh.end();
        };
        // Written directly, so that no store or theme change takes part.
        skins().currentSkin = c.current;
        EXPECT_EQ(skins().GetIndexToSnap(), indexOf(c.want)) << c.want;
    }
}

TEST_F(SkinWorldTest, FreeSkinShare) {
    // The offer needs an exact, case-sensitive id of a known skin that is still locked.
    struct Case {
        const char* remote;
        bool offered;
    } const cases[] = {
        {"", false}, {"Unknown", false}, {"Default", false}, {"retro", false}, {"Retro", true}};
    for (const auto& c : cases) {
        std::string id = c.remote;
        hooks().freeSkinShare = [id] { return id; };
        EXPECT_EQ(skins().MeetConditionToActiveFreeSkinShare(), c.offered) << c.remote;
    }
    // Both hooks share this list, so the first unlock is visible to the second call. The loop
    // above left the remote id at "Retro".
    std::vector<std::string> unlocked;
    hooks().unlock = [&](const std::string& id) { unlocked.push_back(id); };
    hooks().isUnlocked = [&](const std::string& id) {
        return std::find(unlocked.begin(), unlocked.end(), id) != unlocked.end();
    };
    skins().UnlockFreeSkinShare();
    skins().UnlockFreeSkinShare();  // already unlocked: not marked new a second time
    EXPECT_EQ(unlocked, std::vector<std::string>{"Retro"});
    EXPECT_FALSE(skins().MeetConditionToActiveFreeSkinShare());
}

TEST_F(SkinWorldTest, DefaultProfileUnlocksIntoItsOwnMemory) {
    hooks().freeSkinShare = [] { return std::string("Sand"); };
    EXPECT_TRUE(hooks().IsUnlocked("Default"));
    skins().UnlockFreeSkinShare();
    EXPECT_TRUE(hooks().IsUnlocked("Sand"));
    // The snap index prefers new skins, so this also shows that unlocking marked Sand as new.
    EXPECT_EQ(skins().GetIndexToSnap(), indexOf("Sand"));
}

TEST_F(SkinWorldTest, PictureSkins) {
    struct Case {
        const char* skin;
        bool pictures;
    } const cases[] = {
        {"Default", false}, {"Dark", false}, {"Cat Lover", true}, {"Dog Lover", true}};
    for (const auto& c : cases) {
        skins().UpdateCurrentSkin(c.skin);
        EXPECT_EQ(skins().IsSpriteSkin(), c.pictures) << c.skin;
        const auto& pics = skins().CurrentSkinProperty().skinSprites;
        if (!c.pictures) {
            EXPECT_EQ(skins().GetSpriteSkinByIndex(0), nullptr);
            EXPECT_EQ(skins().GetSpriteSkinForBlock(0), nullptr);
            // The picture list is empty here, so indexing it below would be undefined.
            continue;
        }
        EXPECT_EQ(skins().GetSpriteSkinByIndex(3), pics[3]);
        EXPECT_EQ(skins().GetSpriteSkinByIndex(12), pics[12]);
        EXPECT_EQ(skins().GetSpriteSkinByIndex(13), pics[0]);
        // A plain index of -1 falls back to picture 0, unlike the board's lookup, where -1 is the
        // infinite block and has no picture.
        EXPECT_EQ(skins().GetSpriteSkinByIndex(-1), pics[0]);
        // the board's lookup follows the colour table, so digits match the coat under them
        for (int i = 0; i < 40; ++i) {
            size_t entry = i % skins().CurrentSkinProperty().blockColors.size();
            EXPECT_EQ(skins().GetSpriteSkinForBlock(i), pics[entry]) << c.skin << " " << i;
        }
        EXPECT_EQ(skins().GetSpriteSkinForBlock(-1), nullptr);
    }
}

// Uses no fixture, so the two worlds here are the only ones involved.
TEST(SkinManagerWorlds, EachWorldHasItsOwnManager) {
    engine::World a, b;
    {
        engine::World::Scope s(a);
        SkinManager::instance().UpdateCurrentSkin("Dark");
    }
    engine::World::Scope s(b);
    EXPECT_EQ(SkinManager::instance().CurrentSkinID(), "Default");
}
