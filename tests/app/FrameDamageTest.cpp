// The window redraws only what changed on a frame it keeps, writes opaque triangles without
// blending and keeps the layout of texts that did not change: over a real game (home under the
// day's reward, a press of Play, shots merging on the board), every frame drawn that way must
// hold the pixels of the same frame drawn whole the plain way.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "app/Driver.h"
#include "app/Game.h"
#include "engine/render/SdlRenderer.h"
#include "support/TempWorld.h"

namespace {

using namespace engine;

// A software renderer on a surface the window's size; the surface keeps its pixels.
struct Surface {
    // The format of an X11 window's surface.
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
    std::unique_ptr<SdlRenderer> drawer = std::make_unique<SdlRenderer>(r);
    ~Surface() {
        drawer.reset();
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(surf);
    }
    const Uint32* pixels() const { return static_cast<const Uint32*>(surf->pixels); }
};

TEST(FrameDamage, FramesDrawnAsChangesMatchFramesDrawnWhole) {
    testing_support::ScratchFolder folder;
    app::GameOptions go;
    go.clock = 1798106400;  // 2026-12-24T10:00:00Z: the day's reward shows
    go.dataDir = folder.string();
    go.memorySettings = true;
    go.tutorialDone = true;
    auto game = app::makeHeadlessGame(go, 7);
    World& world = game->world();
    std::ostringstream out, err;
    app::Driver driver(*game, out, err);
    app::registerGameCommands(driver);
    auto run = [&](const std::string& script) {
        std::istringstream in(script);
        ASSERT_EQ(driver.run(in), 0) << err.str();
    };

    Surface kept, whole;
    whole.drawer->shortcuts = false;  // every triangle blended, every text laid out
    const Viewport vp = Viewport::fit(540, 960);
    int frames = 0, partial = 0;
    bool failed = false;
    auto show = [&](int n, bool first = false) {
        for (int i = 0; i < n && !failed; ++i) {
            if (!first || i > 0) game->step(1.f / 60);
            DrawList list;
            {
                World::Scope scope(world);
                world.buildDrawList(list);
            }
            kept.drawer->drawChanges(list, vp, first && i == 0);
            SDL_RenderPresent(kept.r);
            whole.drawer->draw(list, vp);
            SDL_RenderPresent(whole.r);
            long area = 0;
            for (const SDL_Rect& rc : kept.drawer->redrawn()) area += long(rc.w) * rc.h;
            if (area < 540 * 960 / 2) ++partial;
            ++frames;
            int differing = 0, worst = 0, x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
            for (int p = 0; p < 540 * 960; ++p) {
                // The byte beside the colour is unused in this format.
                const Uint32 a = kept.pixels()[p], b = whole.pixels()[p];
                if (((a ^ b) & 0xffffff) == 0) continue;
                ++differing;
                for (int sh : {0, 8, 16})
                    worst = std::max(worst, std::abs(int((a >> sh) & 255) - int((b >> sh) & 255)));
                x0 = std::min(x0, p % 540), x1 = std::max(x1, p % 540);
                y0 = std::min(y0, p / 540), y1 = std::max(y1, p / 540);
            }
            if (differing == 0) continue;
            failed = true;
            ADD_FAILURE() << differing << " pixels differ on frame " << frames << ", by up to "
                          << worst << ", in " << x0 << "," << y0 << " - " << x1 << "," << y1;
        }
    };
    auto press = [&](float x, float y, bool down) {
        world.input.push(down ? PointerEventType::Down : PointerEventType::Up,
                         vp.windowToCanvas(x, y));
    };
    show(40, true);  // the reward's tile pulses
    run("closeall\nwait 0.5\n");
    show(10);
    run("tap Home/OnPlayClicked\n");
    show(30);
    run("taptoplay\n");
    for (float x : {90.f, 180.f, 270.f, 450.f, 90.f, 90.f, 360.f, 270.f}) {
        press(x, 420, true);
        show(2);
        press(x, 420, false);
        show(24);
    }
    EXPECT_GT(partial, frames / 2) << "most frames of play change a small part of the screen";
}

}  // namespace
