// Promotion icons against a loopback server: a good icon is cached, a bad, oversized or
// hostile one is skipped, and all of that is decided on the download worker.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "services/PromoIcons.h"
#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// A picture made by SDL_image: "png", "jpg" or "bmp".
std::string pictureBytes(int w, int h, const std::filesystem::path& folder,
                         const std::string& kind = "png") {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    const auto file = folder / ("made." + kind);
    if (kind == "png") IMG_SavePNG(s, file.string().c_str());
    if (kind == "jpg") IMG_SaveJPG(s, file.string().c_str(), 80);
    if (kind == "bmp") SDL_SaveBMP(s, file.string().c_str());
    SDL_FreeSurface(s);
    return readAll(file);
}

std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size());
    return be32(static_cast<uint32_t>(data.size())) + typed + be32(static_cast<uint32_t>(crc));
}

/// A PNG of one-bit grey pixels, `side` a side, all black; with `rows` false, the header
/// alone and a few bytes of nothing.
std::string pngBomb(uint32_t side, bool rows) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", be32(side) + be32(side) + std::string("\x01\x00\x00\x00\x00", 5));
    if (rows) {
        // Zeros compress a thousandfold: a few tens of KB that decode to gigabytes.
        const std::string raw(size_t(side) * (1 + (side + 7) / 8), '\0');
        uLongf size = compressBound(raw.size());
        std::string packed(size, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
        packed.resize(size);
        png += pngChunk("IDAT", packed);
    } else {
        png += pngChunk("IDAT", std::string(1000, '\0'));
    }
    return png + pngChunk("IEND", "");
}

/// A JPEG whose frame header declares `side` x `side`, after an application segment.
std::string jpegBomb(uint16_t side) {
    auto be16 = [](uint16_t v) { return std::string{char(v >> 8), char(v)}; };
    std::string j("\xFF\xD8", 2);
    j +=
        std::string("\xFF\xE0", 2) + be16(16) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
    j += std::string("\xFF\xC0", 2) + be16(17) + "\x08" + be16(side) + be16(side) + "\x03" +
         std::string("\x01\x11\x00\x02\x11\x00\x03\x11\x00", 9);
    return j + std::string(1000, '\0');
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

TEST(PromoIcons, GoodIconsAreCachedBadOnesSkippedOnTheWorker) {
    testing_support::TempWorld world;
    testing_support::LoopbackServer server;
    const std::string good = pictureBytes(64, 64, world.folder());
    struct Served {
        const char* path;
        std::string body;
        const char* reason;  // in the one line that skips it; null for an icon that shows
    };
    const Served served[] = {
        {"/good.png", good, nullptr},
        {"/good.jpg", pictureBytes(48, 32, world.folder(), "jpg"), nullptr},
        {"/garbage.png", "this is not an image", "not a PNG or JPEG"},
        {"/truncated.png", good.substr(0, good.size() / 2), "does not decode"},
        {"/wide.png", pictureBytes(2000, 4, world.folder()), "declares 2000x4"},
        {"/huge.png", good + std::string(services::PromoIcons::kMaxIconBytes, 'x'), "too large"},
        {"/bomb.png", pngBomb(16000, true), "declares 16000x16000"},
        {"/header-bomb.png", pngBomb(100000, false), "declares 100000x100000"},
        {"/header-bomb.jpg", jpegBomb(60000), "declares 60000x60000"},
        {"/picture.bmp", pictureBytes(16, 16, world.folder(), "bmp"), "not a PNG or JPEG"},
        {"/missing.png", "", "status 404"},
    };
    for (const Served& s : served) {
        if (s.body.empty()) continue;
        server.server().Get(s.path,
                            [body = s.body](const httplib::Request&, httplib::Response& res) {
                                res.set_content(body, "image/png");
                            });
    }
    server.start();
    auto queue = std::make_shared<engine::MainThreadQueue>();
    services::PromoIcons icons(world.folder() / "promo-icons",
                               std::make_shared<platform::CurlHttpClient>(), queue);
    engine::LogCapture log;
    std::map<std::string, std::filesystem::path> got;
    for (const Served& s : served)
        icons.Load(server.url(s.path),
                   [&got, path = s.path](std::filesystem::path f) { got[path] = f; });
    // The good icons are checked and kept before this thread has run a single answer: the
    // worker decodes, the main thread only takes the verdict.
    const auto kept = [&] {
        return std::filesystem::exists(icons.CacheFile(server.url("/good.png"))) &&
               std::filesystem::exists(icons.CacheFile(server.url("/good.jpg")));
    };
    for (int i = 0; i < 1000 && !kept(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(kept());
    EXPECT_TRUE(got.empty());
    for (int i = 0; i < 1000 && got.size() < std::size(served); ++i) {
        queue->drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(got.size(), std::size(served));
    const auto lines = log.lines();
    for (const Served& s : served) {
        SCOPED_TRACE(s.path);
        const auto file = icons.CacheFile(server.url(s.path));
        if (!s.reason) {
            EXPECT_EQ(got[s.path], file);
            EXPECT_TRUE(std::filesystem::exists(file));
            continue;
        }
        EXPECT_TRUE(got[s.path].empty());
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // One line for each skipped icon, in the order they were asked for.
    size_t skipped = 0;
    for (const Served& s : served) skipped += s.reason != nullptr;
    ASSERT_EQ(lines.size(), skipped);
    size_t line = 0;
    for (const Served& s : served) {
        if (!s.reason) continue;
        EXPECT_NE(lines[line].find("Promotion: an icon was skipped"), std::string::npos);
        EXPECT_NE(lines[line].find(s.reason), std::string::npos) << lines[line];
        ++line;
    }
    // A cached icon is served from the folder without asking again.
    server.stop();
    std::filesystem::path again;
    icons.Load(server.url("/good.png"), [&](std::filesystem::path f) { again = f; });
    queue->drain();
    EXPECT_EQ(again, got["/good.png"]);
}

}  // namespace
