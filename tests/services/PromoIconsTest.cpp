// Promotion icons against a loopback server: a good icon is cached, a bad or oversized one
// is skipped.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "engine/MainThreadQueue.h"
#include "services/PromoIcons.h"
#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

namespace {

std::string pngBytes(int w, int h, const std::filesystem::path& folder) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    const auto file = folder / "made.png";
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(PromoIcons, Entries) {
    std::string icon, app;
    EXPECT_TRUE(services::parsePromoEntry("https://x/i.png&com.a.b&extra", icon, app));
    EXPECT_EQ(icon, "https://x/i.png");
    EXPECT_EQ(app, "com.a.b");
    EXPECT_FALSE(services::parsePromoEntry("https://x/i.png", icon, app));
    EXPECT_FALSE(services::parsePromoEntry("", icon, app));
    EXPECT_FALSE(services::parsePromoEntry("&com.a.b", icon, app));
}

TEST(PromoIcons, GoodIconsAreCachedBadOnesSkipped) {
    testing_support::TempWorld world;
    testing_support::LoopbackServer server;
    const std::string good = pngBytes(64, 64, world.folder());
    const std::string wide = pngBytes(2000, 4, world.folder());
    auto serve = [&](const char* path, std::string body) {
        server.server().Get(path, [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "image/png");
        });
    };
    serve("/good.png", good);
    serve("/garbage.png", "this is not an image");
    serve("/truncated.png", good.substr(0, good.size() / 2));
    serve("/wide.png", wide);
    serve("/huge.png", good + std::string(services::PromoIcons::kMaxIconBytes, 'x'));
    server.start();
    auto queue = std::make_shared<engine::MainThreadQueue>();
    services::PromoIcons icons(world.folder() / "promo-icons",
                               std::make_shared<platform::CurlHttpClient>(), queue);
    std::map<std::string, std::filesystem::path> got;
    for (const char* name :
         {"/good.png", "/garbage.png", "/truncated.png", "/wide.png", "/huge.png", "/missing.png"})
        icons.Load(server.url(name), [&got, name](std::filesystem::path f) { got[name] = f; });
    for (int i = 0; i < 500 && got.size() < 6; ++i) {
        queue->drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got["/good.png"], icons.CacheFile(server.url("/good.png")));
    EXPECT_TRUE(std::filesystem::exists(got["/good.png"]));
    for (const char* bad :
         {"/garbage.png", "/truncated.png", "/wide.png", "/huge.png", "/missing.png"}) {
        EXPECT_TRUE(got[bad].empty()) << bad;
        EXPECT_FALSE(std::filesystem::exists(icons.CacheFile(server.url(bad)))) << bad;
    }
    // A cached icon is served from the folder without asking again.
    server.stop();
    std::filesystem::path again;
    icons.Load(server.url("/good.png"), [&](std::filesystem::path f) { again = f; });
    queue->drain();
    EXPECT_EQ(again, got["/good.png"]);
}

}  // namespace
