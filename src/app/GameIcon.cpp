#include "app/GameIcon.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/render/ImageFile.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Widgets.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"
#include "skins/BlockUI.h"
#include "skins/SkinManager.h"

namespace app {

using namespace engine;

namespace {
// Laid out on the reference canvas at this size and scaled down, so the block art and digits
// keep the proportions the board gives them.
constexpr float kSide = 1024, kTileInset = 8, kTileRadius = 220;

// The renderer paints every pixel; the corners outside the rounded tile are made clear here,
// with a pixel of soft edge, so the icon sits on any desktop without a square behind it.
bool clearCorners(const std::filesystem::path& file, int size) {
    std::string why;
    SDL_Surface* loaded = loadImageFile(file.string(), size, 16 << 20, why);
    if (!loaded) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return false;
    const float k = static_cast<float>(size) / kSide;
    const float half = (kSide / 2 - kTileInset) * k, radius = kTileRadius * k, mid = size / 2.f;
    SDL_LockSurface(s);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < size; ++x) {
            // Distance outside the rounded square, from the pixel's centre.
            const float dx = std::max(std::abs(x + 0.5f - mid) - (half - radius), 0.f);
            const float dy = std::max(std::abs(y + 0.5f - mid) - (half - radius), 0.f);
            const float outside = std::sqrt(dx * dx + dy * dy) - radius;
            const float cover = std::clamp(0.5f - outside, 0.f, 1.f);
            const auto a = static_cast<uint32_t>(std::lround(((row[x] >> 24) & 0xff) * cover));
            row[x] = (row[x] & 0x00ffffff) | a << 24;
        }
    }
    SDL_UnlockSurface(s);
    const bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}
}  // namespace

bool WriteGameIcon(const std::filesystem::path& file, int size) {
    World world;
    World::Scope scope(world);
    // The default skin of a new player; nothing is read from or written to a profile.
    platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
    const SkinProperty& skin = SkinManager::instance().CurrentSkinProperty();

    Canvas& canvas = *world.root().add<Canvas>("IconCanvas");
    auto* tile = canvas.add<Image>("Tile");
    tile->place({0.5f, 0.5f}, {0, 0}, {kSide - 2 * kTileInset, kSide - 2 * kTileInset});
    tile->cornerRadius = kTileRadius;
    tile->color = skin.gBTopAndBot;
    auto* inner = tile->add<Image>("Inner");
    inner->stretch(28, 28, 28, 28);
    inner->cornerRadius = 196;
    inner->color = skin.bgColor;
    // Four blocks as they merge on the board: 2, 4 over 8, 16, large enough to read at 32 px.
    const int indices[4] = {0, 1, 2, 3};
    const float cell = 380, gap = 26;
    for (int i = 0; i < 4; ++i) {
        auto* b = inner->add<BlockUI>("Block" + std::to_string(i));
        const float x = (i % 2 ? 1 : -1) * (cell + gap) / 2;
        const float y = (i < 2 ? 1 : -1) * (cell + gap) / 2;
        b->place({0.5f, 0.5f}, {x, y}, {cell, cell});
        b->UpdateBlockUI(indices[i], 1.f);
    }

    DrawList list;
    list.clearColor = skin.gBTopAndBot;
    buildUIDrawList(canvas, list);
    Viewport crop;
    crop.windowW = crop.windowH = size;
    crop.scale = static_cast<float>(size) / kSide;
    crop.offsetX = -(Camera::kRefWidth - kSide) / 2 * crop.scale;
    crop.offsetY = -(Camera::kRefHeight - kSide) / 2 * crop.scale;
    if (!writeFramePng(list, size, size, file.string(), crop) || !clearCorners(file, size)) {
        logLine("Icon: cannot write " + file.string());
        return false;
    }
    return true;
}

}  // namespace app
