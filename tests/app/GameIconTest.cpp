#include <SDL_image.h>
#include <gtest/gtest.h>

#include "app/GameIcon.h"
#include "support/TempWorld.h"

namespace {

uint8_t alphaAt(SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
    uint8_t r, g, b, a;
    SDL_GetRGBA(px, s->format, &r, &g, &b, &a);
    return a;
}

// Desktops show the icon on their own background: a square of the tile's colour behind the
// rounded tile would show as a box.
TEST(GameIcon, IsA256PixelTileWithClearCorners) {
    testing_support::ScratchFolder folder;
    const auto file = folder.path() / "zorbly.png";
    ASSERT_TRUE(app::WriteGameIcon(file, 256));
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 256);
    EXPECT_EQ(s->h, 256);
    for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}, {8, 8}})
        EXPECT_EQ(alphaAt(s, x, y), 0) << x << "," << y;
    for (auto [x, y] : {std::pair{128, 128}, {128, 4}, {4, 128}, {60, 60}})
        EXPECT_EQ(alphaAt(s, x, y), 255) << x << "," << y;
    SDL_FreeSurface(s);
}

}  // namespace
