// The yardstick for the game's start-up: a bare SDL program that opens the window the way the
// game does (same subsystems, size, flags and renderer choice), presents one cleared frame and
// quits. The game run with --quit-after-first-frame does the same with everything it builds.
// With --draw the frame also holds one of each kind of primitive the game's renderer uses (a
// blended triangle, a textured one, a filled rectangle): what any first frame with content
// costs the graphics driver, a software one above all, before the game adds anything.
// With --loop it is the yardstick of the running window instead (bench/window_loops.sh): it
// clears and presents every frame, paced the way App::runWindow paces, until it is closed or
// sent SIGTERM, then prints its frame pacing.
// The renderer is chosen as App::openWindow chooses: SDL's software renderer on the window's
// surface where the only OpenGL rasterises on the CPU. With --gl it takes the accelerated one
// whatever it is (the yardstick as it was before the game chose so).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/RendererChoice.h"

namespace {

SDL_Renderer* chooseRenderer(SDL_Window* window, bool gl) {
    return engine::renderer_choice::choose(window, gl || std::getenv("SDL_RENDER_DRIVER"));
}

// The loop of App::runWindow with nothing in the scene: events, clear, present, sleep.
void runLoop(SDL_Renderer* renderer) {
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(1000000 / 60);
    auto last = clock::now();
    auto next = last + frame;
    const auto start = last;
    std::vector<float> intervals;
    bool running = true;
    while (running) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) running = false;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        auto now = clock::now();
        intervals.push_back(std::chrono::duration<float, std::milli>(now - last).count());
        last = now;
        if (next > now) std::this_thread::sleep_until(next);
        next += frame;
        if (clock::now() > next + frame * 4) next = clock::now() + frame;
    }
    const float secs = std::chrono::duration<float>(clock::now() - start).count();
    std::sort(intervals.begin(), intervals.end());
    const float p99 = intervals.empty() ? 0 : intervals[intervals.size() * 99 / 100];
    std::printf("frames %zu presented %zu fps %.1f p99 %.1f ms\n", intervals.size(),
                intervals.size(), intervals.size() / std::max(secs, 0.001f), p99);
}

}  // namespace

int main(int argc, char** argv) {
    bool draw = false, loop = false, gl = false;
    for (int i = 1; i < argc; ++i) {
        draw = draw || std::strcmp(argv[i], "--draw") == 0;
        loop = loop || std::strcmp(argv[i], "--loop") == 0;
        gl = gl || std::strcmp(argv[i], "--gl") == 0;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("Zorbly", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* renderer = chooseRenderer(window, gl);
    if (!renderer) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (loop) {
        runLoop(renderer);
    } else if (draw) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        const SDL_Vertex tri[3] = {{{10, 10}, {255, 0, 0, 128}, {0, 0}},
                                   {{200, 10}, {0, 255, 0, 128}, {1, 0}},
                                   {{10, 200}, {0, 0, 255, 128}, {0, 1}}};
        SDL_RenderGeometry(renderer, nullptr, tri, 3, nullptr, 0);
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
        if (texture) {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(renderer, texture, tri, 3, nullptr, 0);
        }
        const SDL_Rect bar{0, 900, 540, 60};
        SDL_RenderFillRect(renderer, &bar);
        SDL_RenderPresent(renderer);
        if (texture) SDL_DestroyTexture(texture);
        SDL_FreeSurface(surface);
    } else {
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
