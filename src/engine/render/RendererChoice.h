#pragma once
// Which SDL renderer a window gets: where the only OpenGL rasterises on the CPU (a Linux
// machine with no graphics device node, or a driver that says so), SDL's own software renderer
// drawing on the window's surface costs far less: such a driver blends on threads of its own,
// needs the kept frame copied to the window every frame, and holds a compiler's worth of
// memory. Needs SDL alone, so the bare yardstick window (bench/startup) chooses the same way.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace engine::renderer_choice {

inline bool noGraphicsDevice() {
    if (const char* sw = std::getenv("LIBGL_ALWAYS_SOFTWARE"); sw && *sw && *sw != '0') return true;
#if defined(__linux__) && !defined(__ANDROID__)
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("render", 0) == 0) return false;
    return !std::filesystem::exists("/dev/nvidiactl", ec);
#else
    return false;
#endif
}

inline bool rasterisesOnCpu(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name) return false;
    if (std::string(info.name).rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const std::string s(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"})
        if (s.find(soft) != std::string::npos) return true;
    return false;
}

inline SDL_Renderer* softwareRenderer(SDL_Window* w) {
    // Straight to the window system: a texture framebuffer would bring a GL driver back.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
}

/// The window's renderer. `named`: a renderer was asked for (SDL_RENDER_DRIVER, or the
/// accelerated one whatever it is), which is then SDL's choice.
inline SDL_Renderer* choose(SDL_Window* window, bool named) {
    SDL_Renderer* renderer = nullptr;
    if (!named && noGraphicsDevice()) renderer = softwareRenderer(window);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer && !named && rasterisesOnCpu(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = softwareRenderer(window);
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer;
}

}  // namespace engine::renderer_choice
