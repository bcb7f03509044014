// The result card: its texts, and the PNG it writes in two skins, shared from the end screen.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Hook.h"
#include "core/IDailyFeatures.h"
#include "gameplay/BoardFixture.h"
#include "platform/DataFolder.h"
#include "platform/UrlOpener.h"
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

TEST(ShareCard, OnlyPngFilesOfTheDataFolderOpen) {
    Board g;
    g.inWorld([] {
        const auto folder = platform::DataFolder::path();
        EXPECT_FALSE(platform::openDataFile("/etc/hostname"));
        EXPECT_FALSE(platform::openDataFile(folder / ".." / "elsewhere.png"));
        EXPECT_FALSE(platform::openDataFile(folder / "missing.png"));
        EXPECT_TRUE(platform::openedUrls().empty());
    });
}

}  // namespace
