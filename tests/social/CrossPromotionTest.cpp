// The maker's other games: icons served by a loopback server end up drawn in their buttons, a
// bad one is skipped, offline the panel hides, the new-game button waits for a remote entry,
// and taps open the store's pages.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "analytics/RemoteConfigManager.h"
#include "core/Hook.h"
#include "core/IDailyFeatures.h"
#include "data/TimeFromEventHelper.h"
#include "engine/World.h"
#include "framework/GameConfig.h"
#include "gameplay/BoardFixture.h"
#include "platform/Network.h"
#include "screens/StateHome.h"
#include "services/PromoIcons.h"
#include "social/MoreGamesContainer.h"
#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

namespace {

using testing_support::LoopbackServer;

std::string pngBytes(int side) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xff40a0e0);
    const auto file = testing_support::makeTempFolder() / "icon.png";
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove_all(file.parent_path());
    return bytes.str();
}

// Icons at /good.png and /other.png, text at /garbage.png; every request counted.
struct IconServer {
    LoopbackServer server;
    std::atomic<int> requests{0};
    IconServer() {
        const std::string png = pngBytes(96);
        for (const char* path : {"/good.png", "/other.png"})
            server.server().Get(path, [this, png](const httplib::Request&, httplib::Response& r) {
                ++requests;
                r.set_content(png, "image/png");
            });
        server.server().Get("/garbage.png", [this](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.set_content("<html>not an icon</html>", "text/html");
        });
        server.start();
    }
    std::string entry(const char* path, const char* id, const char* name) {
        return server.url(path) + "&" + id + "&" + name;
    }
};

class Promo : public Board {
  public:
    Promo() : Board(7, false) {
        inWorld([] {
            core::provide<IDailyFeatures>(std::make_shared<IDailyFeatures>());
            TimeFromEventHelper::OnEventExecute(StateHome::AUTO_SHOW_SPIN_WHEEL);
        });
    }
    /// The shipped configuration with the promotion's games and publisher replaced.
    void configure(const std::string& games, const std::string& publisher = "Dorvel Games") {
        std::ifstream in(GameConfig::defaultFile());
        auto doc = nlohmann::json::parse(in);
        doc["promotion"]["games"] = games;
        doc["store"]["host"] = "https://store.example.com/";
        doc["store"]["publisher"] = publisher;
        inWorld([&] { GameConfig::use(GameConfig::fromText(doc.dump(), "test")); });
    }
    nlohmann::json promo() { return dump()["promo"]; }
    std::vector<std::string> buttons() {
        takeOutput();
        run("buttons");
        return nlohmann::json::parse(takeOutput()).get<std::vector<std::string>>();
    }
    bool hasButton(const std::string& path) {
        auto b = buttons();
        return std::find(b.begin(), b.end(), path) != b.end();
    }
    /// Step frames (the icons come from a worker) until `done`, for at most ten seconds.
    bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            run("wait 0.02");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    /// The picture files drawn this frame.
    std::vector<std::string> pictures() {
        return inWorld([this] {
            engine::DrawList list;
            app().world().buildDrawList(list);
            std::vector<std::string> files;
            for (const auto& c : list.commands)
                if (c.kind == engine::DrawCommand::PictureKind) files.push_back(c.picture);
            return files;
        });
    }
    std::string cacheFile(const std::string& url) {
        return inWorld([&] { return social::PromoIconLoader().CacheFile(url).string(); });
    }
    std::vector<std::string> opened() { return dump()["opened"].get<std::vector<std::string>>(); }
};

const std::string kTiles = "MoreGames/Panel/Card/Content/Games/";

TEST(CrossPromotion, EntriesAndStoreAddresses) {
    std::string icon, id;
    ASSERT_TRUE(services::parsePromoEntry("https://x/i.png&com.a.b&Name", icon, id));
    EXPECT_EQ(icon, "https://x/i.png");
    EXPECT_EQ(id, "com.a.b");
    EXPECT_EQ(social::PromoEntryTitle("https://x/i.png&com.a.b&Name"), "Name");
    EXPECT_EQ(social::PromoEntryTitle("https://x/i.png&com.a.b&Name&more"), "Name");
    EXPECT_EQ(social::PromoEntryTitle("https://x/i.png&com.a.b"), "");

    Promo g;
    g.configure("");
    struct Case {
        std::string appId, address;
    } const cases[] = {
        {"com.example.tumblewick",
         "https://store.example.com/store/apps/details?id=com.example.tumblewick"},
        // An id from a remote value cannot add query parts of its own.
        {"a b&hl=xx#top", "https://store.example.com/store/apps/details?id=a%20b%26hl%3Dxx%23top"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.inWorld([&] { return social::StoreAppAddress(c.appId); }), c.address);
    EXPECT_EQ(g.inWorld([] { return social::StorePublisherAddress(); }),
              "https://store.example.com/store/search?q=pub%3A%22Dorvel%20Games%22");
}

TEST(CrossPromotion, IconsAreDrawnInTheirButtonsAndTapsOpenTheStore) {
    IconServer icons;
    Promo g;
    g.configure(icons.entry("/good.png", "com.example.one", "One") + "," +
                icons.entry("/garbage.png", "com.example.two", "Two") + "&extra," +
                icons.entry("/other.png", "com.example.three", "Three") + ",no-ampersand");
    EXPECT_FALSE(g.hasButton("Home/OnMoreGamesClicked"));
    g.run("popup Home\nwait 0.5");
    ASSERT_EQ(g.tryRun("tap Home/OnMoreGamesClicked"), "");
    ASSERT_TRUE(g.waitFor([&] { return g.promo()["icons"] == 2 && icons.requests == 3; }))
        << g.promo();
    EXPECT_EQ(g.promo()["panel"], true);
    g.run("wait 0.5");
    // The good icons are drawn as pictures; the bad one left its card with the name.
    auto drawn = g.pictures();
    std::sort(drawn.begin(), drawn.end());
    std::vector<std::string> want{g.cacheFile(icons.server.url("/good.png")),
                                  g.cacheFile(icons.server.url("/other.png"))};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(drawn, want);
    EXPECT_EQ(g.inWorld([&] {
        return static_cast<engine::Label*>(g.driver().findElement(kTiles + "Game1/ShowGame/Name"))
            ->text;
    }),
              "Two");
    // The malformed fourth entry leaves no card; the others are pressable.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(g.hasButton(kTiles + "Game" + std::to_string(i) + "/ShowGame")) << i;
    EXPECT_FALSE(g.hasButton(kTiles + "Game3/ShowGame"));

    ASSERT_EQ(g.tryRun("tap " + kTiles + "Game2/ShowGame"), "");
    ASSERT_EQ(g.tryRun("tap MoreGames/ButtonShowDeleloperPage"), "");
    EXPECT_EQ(g.opened(), (std::vector<std::string>{
                              "https://store.example.com/store/apps/details?id=com.example.three",
                              "https://store.example.com/store/search?q=pub%3A%22Dorvel%20Games%22",
                          }));
    // Opened again, the panel asks only for the icon that did not come.
    g.run("close\nwait 0.5\npopup MoreGames\nwait 0.5");
    ASSERT_TRUE(g.waitFor([&] { return icons.requests == 4; }));
    EXPECT_EQ(g.promo()["icons"], 2);
}

TEST(CrossPromotion, OfflineThePanelHides) {
    IconServer icons;
    Promo g;
    g.configure(icons.entry("/good.png", "com.example.one", "One"));
    g.inWorld([] { platform::setInternet(false); });
    g.run("popup MoreGames\nwait 0.5");
    EXPECT_EQ(g.promo()["panel"], false);
    EXPECT_TRUE(g.inWorld([&] { return g.driver().findElement("MoreGames/Offline") != nullptr; }));
    EXPECT_FALSE(g.hasButton(kTiles + "Game0/ShowGame"));
    EXPECT_FALSE(g.hasButton("MoreGames/ButtonShowDeleloperPage"));
    g.run("wait 1");
    EXPECT_EQ(icons.requests, 0);
    // Back online while the popup is open, the panel comes and loads its icon.
    g.inWorld([] { platform::setInternet(true); });
    ASSERT_TRUE(g.waitFor([&] { return g.promo()["icons"] == 1; }));
    EXPECT_EQ(g.promo()["panel"], true);
    EXPECT_FALSE(g.inWorld([&] { return g.driver().findElement("MoreGames/Offline") != nullptr; }));
}

TEST(CrossPromotion, TheNewGameButtonWaitsForARemoteEntry) {
    IconServer icons;
    Promo g;
    // The default "" and a malformed value never show the promotion, however long one waits.
    for (const char* value : {"", "no-ampersand"}) {
        g.inWorld([&] { RemoteConfigManager::instance().newGame = value; });
        g.run("wait 10");
        EXPECT_EQ(g.promo()["canShowPromo"], false) << value;
        EXPECT_FALSE(g.hasButton("GameBar/ShowGame")) << value;
    }
    EXPECT_EQ(icons.requests, 0);
    // The button kept trying: a good value that comes later is taken within 3 s.
    const std::string entry = icons.entry("/good.png", "com.example.newest", "Newest");
    const double asked = g.dump()["time"].get<double>();
    g.inWorld([&] { RemoteConfigManager::instance().newGame = entry; });
    ASSERT_TRUE(g.waitFor([&] { return g.promo()["canShowPromo"] == true; }));
    EXPECT_LE(g.dump()["time"].get<double>() - asked, 4.0);
    g.run("wait 0.5");
    EXPECT_TRUE(g.hasButton("GameBar/ShowGame"));
    EXPECT_EQ(g.pictures(), std::vector<std::string>{g.cacheFile(icons.server.url("/good.png"))});
    ASSERT_EQ(g.tryRun("tap GameBar/ShowGame"), "");
    EXPECT_EQ(g.opened(),
              std::vector<std::string>{
                  "https://store.example.com/store/apps/details?id=com.example.newest"});
    // Once accepted, the entry is not asked for again.
    g.run("wait 10");
    EXPECT_EQ(icons.requests, 1);
}

}  // namespace
