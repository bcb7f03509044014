// Overdraw the renderer leaves out: what an opaque layer over the whole canvas hides, and all
// but one dimmer of a stack of popups. The pixels must stay what drawing everything gives.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/World.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Widgets.h"

namespace {

using namespace engine;

DrawCommand rect(float x, float y, float w, float h, Color c) {
    DrawCommand d;
    d.mesh = shapes::rect(w, h);
    d.transform = Affine::translate(x + w / 2, y + h / 2);
    d.tint = c;
    return d;
}
DrawCommand dimmer(float alpha) {
    return rect(0, 0, Camera::kRefWidth, Camera::kRefHeight, Color(0, 0, 0, alpha));
}

// Draws lists on a software renderer the size of the canvas and reads pixels back.
class Canvas {
  public:
    Canvas() {
        surf_ = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        r_ = SDL_CreateSoftwareRenderer(surf_);
        drawer_ = std::make_unique<SdlRenderer>(r_);
    }
    ~Canvas() {
        drawer_.reset();
        SDL_DestroyRenderer(r_);
        SDL_FreeSurface(surf_);
    }
    void draw(const DrawList& l) {
        drawer_->draw(l, Viewport::fit(540, 960));
        SDL_RenderPresent(r_);
    }
    size_t drawn() const { return drawer_->drawnCommands(); }
    std::vector<Uint32> pixels() const {
        const auto* p = static_cast<const Uint32*>(surf_->pixels);
        return std::vector<Uint32>(p, p + surf_->h * surf_->pitch / 4);
    }
    /// Red channel at a canvas point (y-up).
    int red(float x, float y) const {
        const int px = static_cast<int>(x / 2), py = static_cast<int>((Camera::kRefHeight - y) / 2);
        const Uint32 v = static_cast<const Uint32*>(surf_->pixels)[py * surf_->pitch / 4 + px];
        return static_cast<int>((v >> 16) & 0xff);
    }

  private:
    SDL_Surface* surf_;
    SDL_Renderer* r_;
    std::unique_ptr<SdlRenderer> drawer_;
};

TEST(Overdraw, AStackOfDimmersIsDrawnOnceAndLooksTheSame) {
    // The board, home over it, a popup over home: each layer a red square of its own.
    DrawList l;
    l.clearColor = Color(0, 0, 0);
    l.commands = {rect(100, 100, 300, 300, Color(1, 0, 0)), dimmer(0.62f),
                  rect(500, 500, 300, 300, Color(0.8f, 0, 0)), dimmer(0.7f),
                  rect(100, 1200, 300, 300, Color(0.6f, 0, 0))};
    Canvas c;
    c.draw(l);
    EXPECT_EQ(c.drawn(), 4u) << "one dimmer of the two";
    const struct {
        float x, y, expected;
    } points[] = {
        {250, 250, 255 * 0.38f * 0.3f},  // under both dimmers
        {650, 650, 0.8f * 255 * 0.3f},   // under the top one
        {250, 1350, 0.6f * 255},         // over both
    };
    for (const auto& p : points) EXPECT_NEAR(c.red(p.x, p.y), p.expected, 2.5) << p.x;
}

TEST(Overdraw, WhatAnOpaqueFullScreenLayerHidesIsNotDrawn) {
    DrawList l;
    l.clearColor = Color(0, 0, 0);
    l.commands = {rect(100, 100, 300, 300, Color(1, 0, 0)), dimmer(0.5f),
                  rect(0, 0, Camera::kRefWidth, Camera::kRefHeight, Color(0.2f, 0, 0)),
                  rect(500, 500, 300, 300, Color(0.8f, 0, 0))};
    Canvas c;
    c.draw(l);
    EXPECT_EQ(c.drawn(), 2u);
    EXPECT_NEAR(c.red(250, 250), 0.2f * 255, 1.5);
    EXPECT_NEAR(c.red(650, 650), 0.8f * 255, 1.5);
    // Not opaque, not the whole canvas, or inside a clip: nothing is left out.
    const DrawCommand notHiding[] = {
        rect(0, 0, Camera::kRefWidth, Camera::kRefHeight, Color(0.2f, 0, 0, 0.99f)),
        rect(0, 10, Camera::kRefWidth, Camera::kRefHeight, Color(0.2f, 0, 0)),
    };
    for (const DrawCommand& d : notHiding) {
        l.commands = {rect(100, 100, 300, 300, Color(1, 0, 0)), d};
        c.draw(l);
        EXPECT_EQ(c.drawn(), 2u);
    }
    DrawCommand push;
    push.kind = DrawCommand::ClipPush;
    push.clip = Rect{0, 0, 540, 540};
    DrawCommand pop;
    pop.kind = DrawCommand::ClipPop;
    l.commands = {rect(700, 700, 200, 200, Color(1, 0, 0)), push,
                  rect(0, 0, Camera::kRefWidth, Camera::kRefHeight, Color(0.2f, 0, 0)), pop};
    c.draw(l);
    EXPECT_EQ(c.drawn(), 4u);
    EXPECT_NEAR(c.red(250, 250), 0.2f * 255, 1.5);
    EXPECT_EQ(c.red(800, 800), 255) << "outside the clip the board is not covered";
}

// An opaque card draws only the rim of its shadow that shows: the pixels are those of the
// whole shadow under the card.
TEST(Overdraw, AShadowUnderAnOpaqueCardIsDrawnAsItsRim) {
    World world;
    World::Scope scope(world);
    auto* card = world.canvas().add<Image>("Card", Color(0.95f, 0.92f, 0.9f));
    card->place({0.5f, 0.5f}, {0, 0}, {700, 500});
    card->cornerRadius = 60;
    card->shadow = 14;
    DrawList withRim;
    withRim.clearColor = Color(0.96f, 0.95f, 0.9f);
    world.buildDrawList(withRim);
    ASSERT_EQ(withRim.commands.size(), 2u);
    DrawList whole = withRim;
    whole.commands[0].mesh = shapes::roundedRect(700, 500, 60, 8);
    whole.commands[0].transform = whole.commands[1].transform * Affine::translate(0, -14);
    const Mesh& rim = *withRim.commands[0].mesh;
    float area = 0;
    for (size_t i = 0; i + 2 < rim.indices.size(); i += 3) {
        const Vec2 p = rim.positions[rim.indices[i]], q = rim.positions[rim.indices[i + 1]],
                   r = rim.positions[rim.indices[i + 2]];
        area += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    EXPECT_LT(area, 0.15f * 700 * 500) << "a rim, not a second card";
    Canvas a, b;
    a.draw(withRim);
    b.draw(whole);
    const auto pa = a.pixels(), pb = b.pixels();
    int worst = 0, shadowed = 0;
    for (size_t i = 0; i < pa.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            const int ca = (pa[i] >> shift) & 0xff, cb = (pb[i] >> shift) & 0xff;
            worst = std::max(worst, std::abs(ca - cb));
        }
        shadowed += ((pb[i] >> 16) & 0xff) < 200;
    }
    EXPECT_GT(shadowed, 1000) << "the shadow shows";
    EXPECT_LE(worst, 8);
}

}  // namespace
