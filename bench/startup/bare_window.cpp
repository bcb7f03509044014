// The yardstick for the game's start-up: a bare SDL program that opens the window the way the
// game does (same subsystems, size, flags and renderer choice), presents one cleared frame and
// quits. The game run with --quit-after-first-frame does the same with everything it builds.
// With --draw the frame also holds one of each kind of primitive the game's renderer uses (a
// blended triangle, a textured one, a filled rectangle): what any first frame with content
// costs the graphics driver, a software one above all, before the game adds anything.
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool draw = argc > 1 && std::strcmp(argv[1], "--draw") == 0;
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
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (draw) {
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
