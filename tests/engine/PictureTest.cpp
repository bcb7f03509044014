// Pictures from files: drawn fitted into their box with the aspect kept and the corners
// rounded, through the software renderer the screenshots use; a bad file draws nothing.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/Log.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Widgets.h"
#include "support/TempWorld.h"

namespace {

using namespace engine;

// A 1080 x 1920 window: one window pixel per canvas pixel, y flipped.
constexpr int kW = 1080, kH = 1920;

class Frame {
  public:
    Frame() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        renderer_ = std::make_unique<SdlRenderer>(sdl_);
    }
    ~Frame() {
        renderer_.reset();
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
    }
    void draw(const DrawList& list) {
        renderer_->draw(list, Viewport::fit(kW, kH));
        SDL_RenderPresent(sdl_);
    }
    /// The colour at a canvas point, as 0xRRGGBB.
    uint32_t at(float x, float y) const {
        const int px = static_cast<int>(x), py = kH - 1 - static_cast<int>(y);
        const auto* row = static_cast<const uint8_t*>(surface_->pixels) + py * surface_->pitch;
        return reinterpret_cast<const uint32_t*>(row)[px] & 0xffffff;
    }

  private:
    SDL_Surface* surface_;
    SDL_Renderer* sdl_;
    std::unique_ptr<SdlRenderer> renderer_;
};

std::string solidPng(const std::filesystem::path& folder, int w, int h, uint32_t argb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    const auto file = (folder / "solid.png").string();
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    return file;
}

// An Image of 400 x 400 at the canvas centre with a picture file.
DrawList pictureAtCentre(const std::string& file, float radius) {
    Image img("Icon");
    img.sizeDelta = {400, 400};
    img.picture = file;
    img.cornerRadius = radius;
    DrawList list;
    list.clearColor = Color(0, 0, 0);
    img.drawUI(list, Affine::translate(540, 960), 1.f);
    return list;
}

TEST(Picture, FittedWithItsAspectAndRoundedCorners) {
    testing_support::TempWorld world;
    // Twice as wide as high: 400 x 200 in the square box, centred.
    const std::string file = solidPng(world.folder(), 64, 32, 0xffff0000);
    const DrawList list = pictureAtCentre(file, 100);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].kind, DrawCommand::PictureKind);
    Frame frame;
    frame.draw(list);
    EXPECT_EQ(frame.at(540, 960), 0xff0000u);
    EXPECT_EQ(frame.at(345, 960), 0xff0000u);  // the left edge's middle: inside
    EXPECT_EQ(frame.at(540, 960 + 150), 0u);   // above the fitted picture: the box is empty
    EXPECT_EQ(frame.at(345, 960 + 95), 0u);    // the corner: rounded off
}

// The signature and a header chunk declaring `side` x `side` (the chunk's checksum is left
// wrong: the size must be refused before anything reads further).
std::string pngHeaderOnly(uint32_t side) {
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + be32(side) + be32(side) +
           std::string("\x08\x06\0\0\0\0\0\0\0", 9) + std::string(1000, '\0');
}

TEST(Picture, ABadFileDrawsNothingAndIsLoggedOnce) {
    testing_support::TempWorld world;
    const auto garbage = world.folder() / "garbage.png";
    std::ofstream(garbage) << "not a picture";
    // A cached icon written by an older version may declare any size.
    const auto bomb = world.folder() / "icon-1.img";
    std::ofstream(bomb, std::ios::binary) << pngHeaderOnly(100000);
    for (const std::string& file :
         {garbage.string(), (world.folder() / "missing.png").string(), bomb.string()}) {
        LogCapture log;
        Frame frame;
        const DrawList list = pictureAtCentre(file, 0);
        frame.draw(list);
        frame.draw(list);
        EXPECT_EQ(frame.at(540, 960), 0u) << file;
        int lines = 0;
        for (const std::string& l : log.lines()) lines += l.find(file) != std::string::npos;
        EXPECT_EQ(lines, 1) << file;
    }
}

}  // namespace
