// The result card: its texts, and the PNG it writes in two skins, shared from the end screen;
// and the records share, a picture of the records panel as the screen shows it.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analytics/RemoteConfigManager.h"
#include "core/Hook.h"
#include "core/IDailyFeatures.h"
#include "gameplay/BoardFixture.h"
#include "platform/DataFolder.h"
#include "platform/UrlOpener.h"
#include "screens/PopupLook.h"
#include "screens/StateManager.h"
#include "screens/StateRecord.h"
#include "skins/SkinManager.h"
#include "social/ShareCard.h"

namespace {

TEST(ShareCard, PlayTimeAndNumbers) {
    EXPECT_EQ(social::PlayTimeText(59 * 60 + 59.9), "59m59s");
    EXPECT_EQ(social::PlayTimeText(3600 + 120 + 5), "1h2m");
    EXPECT_EQ(social::PlayTimeText(0), "0m0s");
    EXPECT_EQ(social::PlayTimeText(-5), "0m0s");
    EXPECT_EQ(social::CardNumber(999999), "999999");
    EXPECT_NE(social::CardNumber(1000000), "1000000");
}

// The size of a PNG as SDL_image reads it back; {0, 0} when it is no image.
std::pair<int, int> pngSize(const std::filesystem::path& file) {
    SDL_Surface* s = IMG_Load(file.string().c_str());
    if (!s) return {0, 0};
    std::pair<int, int> size{s->w, s->h};
    SDL_FreeSurface(s);
    return size;
}

TEST(ShareCard, WrittenAsPngInTwoSkinsAndOpened) {
    Board g;
    g.run("wait 0.5");
    std::uintmax_t lastBytes = 0;
    for (const char* skin : {"Classic", "Dark"}) {
        std::filesystem::path file;
        g.inWorld([&] {
            SkinManager::instance().UpdateCurrentSkin(skin);
            core::hook<IShare>().ShareResult(false, 0);
            file = platform::DataFolder::path() / social::ShareService::kFileName;
        });
        ASSERT_TRUE(std::filesystem::exists(file)) << skin;
        EXPECT_EQ(pngSize(file), std::make_pair(social::kCardWidth, social::kCardHeight)) << skin;
        // The two skins draw different cards.
        const auto bytes = std::filesystem::file_size(file);
        EXPECT_NE(bytes, lastBytes) << skin;
        lastBytes = bytes;
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".part.png"));
    }
    auto opened = g.dump()["opened"];
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].get<std::string>().rfind("file://", 0), 0u);
    EXPECT_NE(opened[0].get<std::string>().find("screenshot.png"), std::string::npos);
}

TEST(ShareCard, RegionOnTheScreen) {
    using engine::Rect;
    using social::ScreenRegion;
    const auto screen = engine::Viewport::fit(540, 960);
    const auto wide = engine::Viewport::fit(1000, 960);  // letterboxed left and right
    struct Case {
        Rect panel;
        engine::Viewport vp;
        ScreenRegion region;
    } const cases[] = {
        {{70, 180, 940, 1560}, screen, {35, 90, 470, 780}},
        {{70, 180, 940, 1560}, wide, {265, 90, 470, 780}},
        {{-100, 1800, 400, 400}, screen, {0, 0, 150, 60}},  // partly off screen: cut
        {{0, 2000, 100, 100}, screen, {}},                  // off screen
        {{10, 10, 0, 50}, screen, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(social::RegionOnScreen(c.panel, c.vp), c.region) << c.panel.x << "," << c.panel.y;
}

// A game lost through the continue offer, with the best at `oldBest` before it.
nlohmann::json loseAGame(Board& g) {
    g.run("cell 0 0 64\ncell 1 0 2\npreview 64\nshoot 0");
    g.forceEnd();
    g.run("settle\nwait 0.5\ntap Continue/OnNothanksClicked\nwait 2");
    return g.dump()["popups"];
}

// The card of a game as the end screen shares it: the mode by the game's own name, the new
// best only when the game made one, every text inside the card and a board big enough to
// read.
TEST(ShareCard, TheCardOfAFinishedGame) {
    const struct {
        const char* mode;
        const char* oldBest;
        const char* modeText;
        bool newBest;
    } cases[] = {{"classic", "40", "Classic", true},
                 {"classic", "99999", "Classic", false},
                 {"time", "40", "Time", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.oldBest);
        const std::string key = std::string("highscore") + (c.mode[0] == 't' ? "Time" : "Classic");
        Board g(7, false, "", "setting " + key + " text " + c.oldBest);
        g.run(std::string("mode ") + c.mode + "\nsettle\ntaptoplay");
        ASSERT_EQ(loseAGame(g), nlohmann::json::array({"End"}));
        g.inWorld([&] {
            const social::ShareCardData data = social::CurrentCard();
            EXPECT_EQ(data.newBest, c.newBest);
            auto& canvas = *engine::World::require().root().add<engine::Canvas>("Test");
            engine::Image& card = social::LayOutShareCard(canvas, data);
            auto label = [&](const char* name) {
                return static_cast<engine::Label*>(card.find(std::string("Inner/") + name));
            };
            ASSERT_NE(label("ModeText"), nullptr);
            EXPECT_EQ(label("ModeText")->text, c.modeText);
            EXPECT_EQ(label("Score")->text, "128");
            EXPECT_EQ(label("NewBest") != nullptr, c.newBest);
            // The hashtag's box, descenders and all, stays inside the card's inner panel.
            const engine::Rect inner =
                static_cast<engine::UINode*>(card.find("Inner"))->canvasRect();
            const engine::Rect tag = label("Hashtag")->canvasRect();
            EXPECT_GE(tag.y, inner.y + 8);
            // The board's blocks are big: the losing line's seven rows fill its height.
            const auto* block = card.find("Inner/Board/Block");
            ASSERT_NE(block, nullptr);
            EXPECT_GE(static_cast<const engine::UINode*>(block)->canvasRect().h, 70.f);
            canvas.destroy();
        });
    }
}

// The pixel at (x, y) of a surface in 32-bit ARGB.
uint32_t pixel(SDL_Surface* s, int x, int y) {
    return static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
}

TEST(ShareCard, RecordsShareThePanelAsSeenToTheFirstNetworkWithoutTheFreeSkin) {
    Board g(7, false);
    g.inWorld([] { RemoteConfigManager::instance().freeSkinShare = "Coral"; });
    g.run("popup Record\nwait 1");
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zorbly-record-share-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto before = dir / "screen.png";
    g.run("screenshot " + before.string());
    const social::ScreenRegion region = g.inWorld([] {
        auto* record = static_cast<StateRecord*>(StateManager::instance()->FindPopup("Record"));
        return social::RegionOnScreen(record->card->canvasRect(),
                                      engine::World::require().viewport);
    });
    // The panel's own buttons, where the screen shows them.
    const auto buttons = g.inWorld([] {
        auto* record = static_cast<StateRecord*>(StateManager::instance()->FindPopup("Record"));
        const auto& vp = engine::World::require().viewport;
        return std::vector<social::ScreenRegion>{
            social::RegionOnScreen(record->closeButton->canvasRect(), vp),
            social::RegionOnScreen(
                static_cast<engine::UINode*>(record->find("OnShareClicked"))->canvasRect(), vp)};
    });
    const int corner = g.inWorld([] {
        return static_cast<int>(
            std::ceil(popup_look::CARD_RADIUS * engine::World::require().viewport.scale));
    });
    ASSERT_GT(region.w, 0);
    g.run("tap Record/OnShareClicked");

    const auto file = g.inWorld([] { return platform::DataFolder::path() / "screenshot.png"; });
    SDL_Surface* shot = IMG_Load(file.string().c_str());
    ASSERT_NE(shot, nullptr);
    SDL_Surface* screen = IMG_Load(before.string().c_str());
    ASSERT_NE(screen, nullptr);
    SDL_Surface* a = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Surface* b = SDL_ConvertSurfaceFormat(screen, SDL_PIXELFORMAT_ARGB8888, 0);
    EXPECT_EQ(a->w, region.w);
    EXPECT_EQ(a->h, region.h);
    // The panel's upper part (title, ranks) is what the screen showed there, but for the
    // close button, which the picture leaves out. The outermost pixels are left out: there
    // the renderer smooths the card's rounded corners against the picture's edge. So are the
    // squares of the top corners, where the board shows past the rounding: its marching line
    // moves on in the frames of the tap.
    // With a margin for the smoothing of the button's round edge.
    auto inside = [&](const social::ScreenRegion& r, int x, int y) {
        return x >= r.x - region.x - 3 && x < r.x - region.x + r.w + 3 && y >= r.y - region.y - 3 &&
               y < r.y - region.y + r.h + 3;
    };
    int differing = 0;
    for (int y = 2; y < a->h / 2; ++y)
        for (int x = 2; x < a->w - 2; ++x)
            if ((y >= corner || (x >= corner && x < a->w - corner)) && !inside(buttons[0], x, y))
                differing += pixel(a, x, y) != pixel(b, region.x + x, region.y + y);
    EXPECT_EQ(differing, 0);
    // Where the close and share buttons sit, the picture is plain card; the screen was not.
    for (const social::ScreenRegion& r : buttons) {
        ASSERT_GT(r.w, 0);
        int inPicture = 0, onScreen = 0;
        const int x0 = r.x - region.x, y0 = r.y - region.y;
        for (int y = y0; y < y0 + r.h; ++y)
            for (int x = x0; x < x0 + r.w; ++x) {
                inPicture += pixel(a, x, y) != pixel(a, x0, y0);
                onScreen += pixel(b, region.x + x, region.y + y) != pixel(b, r.x, r.y);
            }
        EXPECT_EQ(inPicture, 0) << r.x << "," << r.y;
        EXPECT_GT(onScreen, 0) << r.x << "," << r.y;
    }
    for (SDL_Surface* s : {shot, screen, a, b}) SDL_FreeSurface(s);
    std::filesystem::remove_all(dir);

    EXPECT_EQ(g.dump()["shared"],
              nlohmann::json::parse(
                  R"([{"file":"screenshot.png","target":"com.example.social.first"}])"));
    EXPECT_TRUE(g.inWorld([] {
        return SkinManager::instance().MeetConditionToActiveFreeSkinShare();
    })) << "the records share unlocked the free skin";
    // The end screen's second button targets the second network and does unlock it.
    g.inWorld([] { core::hook<IShare>().ShareResult(true, 1); });
    EXPECT_EQ(g.dump()["shared"][1]["target"], "com.example.social.second");
    EXPECT_FALSE(
        g.inWorld([] { return SkinManager::instance().MeetConditionToActiveFreeSkinShare(); }));
}

TEST(ShareCard, OnlyPngFilesOfTheDataFolderOpen) {
    Board g;
    g.inWorld([] {
        const auto folder = platform::DataFolder::path();
        EXPECT_FALSE(platform::openDataFile("/etc/hostname"));
        EXPECT_FALSE(platform::openDataFile(folder / ".." / "elsewhere.png"));
        EXPECT_FALSE(platform::openDataFile(folder / "missing.png"));
        EXPECT_TRUE(platform::openedUrls().empty());
        // A name with address syntax in it still names this very file.
        const auto odd = folder / "card #1?%.png";
        std::ofstream(odd) << "png";
        EXPECT_TRUE(platform::openDataFile(odd));
        ASSERT_EQ(platform::openedUrls().size(), 1u);
        const std::string& url = platform::openedUrls()[0];
        EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
        EXPECT_TRUE(url.ends_with("/card%20%231%3F%25.png")) << url;
    });
}

}  // namespace
