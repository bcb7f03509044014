#include "engine/App.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/audio/AudioDevice.h"
#include "engine/render/RendererChoice.h"
#include "engine/render/SdlRenderer.h"

namespace engine {

App::App(const AppOptions& options) : options_(options) {
    world_ = std::make_unique<World>(options.seed);
    world_->headless = options.headless;
    // Stands until openWindow replaces it with the renderer's real output size.
    world_->viewport = Viewport::fit(options.windowW, options.windowH);
}

App::~App() {
    world_.reset();  // nodes may still stop sounds on the device
    audio_.reset();
    drawer_.reset();
    if (frame_) SDL_DestroyTexture(frame_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The world only borrows the device, so its pointer is renewed whenever the owner here changes.
void App::setAudio(std::unique_ptr<AudioDevice> device) {
    audio_ = std::move(device);
    world_->audio = audio_.get();
}

bool App::openWindow() {
    const char* forced = std::getenv("SDL_VIDEODRIVER");
#if defined(__linux__) && !defined(__ANDROID__)
    // Without a display server SDL would quietly fall back to a windowless driver.
    if (!forced && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        logLine(std::string("window: ") + SDL_GetError());
        return false;
    }
    // Game controllers are welcome but not needed: the game plays without them.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        logLine(std::string("window: no game controllers: ") + SDL_GetError());
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!forced && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options_.windowW, options_.windowH,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        logLine(std::string("window: ") + SDL_GetError());
        return false;
    }
    // Vertical sync stays off: the loop paces itself at 60 frames per second. A renderer asked
    // for by name (SDL_RENDER_DRIVER) is SDL's choice.
    renderer_ = renderer_choice::choose(window_, std::getenv("SDL_RENDER_DRIVER") != nullptr);
    if (!renderer_) {
        logLine(std::string("window: no renderer: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // The window's own surface keeps its pixels between frames: changes are drawn straight
    // onto it.
    onSurface_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    drawer_ = std::make_unique<SdlRenderer>(renderer_);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    world_->viewport = Viewport::fit(w, h);
    world_->headless = false;
    return true;
}

void App::handleEvents() {
    SDL_Event e;
    int winW = 1, winH = 1, outW = 1, outH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    float kx = static_cast<float>(outW) / winW, ky = static_cast<float>(outH) / winH;
    auto toCanvas = [&](int x, int y) { return world_->viewport.windowToCanvas(x * kx, y * ky); };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                running_ = false;
                break;
            case SDL_KEYDOWN:
                // Held arrows and Tab repeat; a held Space or Escape acts once.
                if (auto k = keyFromSdl(e.key.keysym.sym, e.key.keysym.mod);
                    k && (!e.key.repeat || (*k != Key::Confirm && *k != Key::Back)))
                    world_->input.push(*k);
                if (e.key.repeat) break;
                if (onKey) onKey(e.key.keysym.sym);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which))
                    SDL_GameControllerClose(pad);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (auto k = keyFromControllerButton(e.cbutton.button)) world_->input.push(*k);
                break;
            case SDL_CONTROLLERAXISMOTION: {
                std::optional<Key> k;
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                    k = stickX_.move(e.caxis.value, Key::Left, Key::Right);
                else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                    k = stickY_.move(e.caxis.value, Key::Up, Key::Down);
                if (k) world_->input.push(*k);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    world_->input.push(PointerEventType::Down, toCanvas(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                world_->input.push(PointerEventType::Move, toCanvas(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    world_->input.push(PointerEventType::Up, toCanvas(e.button.x, e.button.y));
                break;
            case SDL_WINDOWEVENT:
                // The window's pixels may be gone: the next frame is drawn whatever it holds.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN)
                    exposed_ = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
                    world_->viewport = Viewport::fit(outW, outH);
                    exposed_ = true;
                } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    world_->sendApplicationPause(true);
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    world_->sendApplicationPause(false);
                    exposed_ = true;
                }
                break;
            case SDL_RENDER_DEVICE_RESET:
                if (frame_) SDL_DestroyTexture(frame_);
                frame_ = nullptr;
                exposed_ = true;
                break;
            case SDL_RENDER_TARGETS_RESET:
                exposed_ = true;  // the kept frame's pixels are gone
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                world_->sendApplicationPause(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                world_->sendApplicationPause(false);
                break;
            default:
                break;
        }
    }
}

namespace {
bool sameViewport(const Viewport& a, const Viewport& b) {
    return a.windowW == b.windowW && a.windowH == b.windowH && a.scale == b.scale &&
           a.offsetX == b.offsetX && a.offsetY == b.offsetY;
}

// Frame pacing of the window's loop, printed at its end when ZORBLY_FRAME_STATS is set
// (bench/window_loops.sh compares it with the bare loop's).
struct FrameStats {
    bool on = std::getenv("ZORBLY_FRAME_STATS") != nullptr;
    std::vector<float> intervals;
    size_t presented = 0;
    double redrawn = 0;  ///< screens' worth of pixels drawn again, over all presented frames
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    void print() {
        if (!on) return;
        const float secs =
            std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
        std::sort(intervals.begin(), intervals.end());
        const float p99 = intervals.empty() ? 0 : intervals[intervals.size() * 99 / 100];
        std::printf("frames %zu presented %zu fps %.1f p99 %.1f ms redrawn %.2f screens a frame\n",
                    intervals.size(), presented, intervals.size() / std::max(secs, 0.001f), p99,
                    redrawn / std::max<size_t>(presented, 1));
        std::fflush(stdout);
    }
};
}  // namespace

void App::present(const DrawList& list, bool full) {
    // The frame is kept in a texture between frames, so only what changed is drawn again and
    // the texture copied to the window: a software rasteriser pays for every pixel it blends.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (onSurface_) {
        frameW_ = w, frameH_ = h;
        drawer_->drawChanges(list, world_->viewport, full);
        SDL_RenderPresent(renderer_);
        return;
    }
    if (frame_ && (frameW_ != w || frameH_ != h)) {
        SDL_DestroyTexture(frame_);
        frame_ = nullptr;
    }
    if (!frame_ && keepFrame_) {
        frame_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (frame_) {
            SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
            frameW_ = w, frameH_ = h;
            full = true;
        } else {
            keepFrame_ = false;  // drawn whole every time instead
            logLine(std::string("window: no frame texture: ") + SDL_GetError());
        }
    }
    if (frame_ && SDL_SetRenderTarget(renderer_, frame_) == 0) {
        drawer_->drawChanges(list, world_->viewport, full);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    } else {
        drawer_->draw(list, world_->viewport);
    }
    SDL_RenderPresent(renderer_);
}

double App::redrawnShare() const {
    if (!frame_ && !onSurface_) return 1;
    double pixels = 0;
    for (const SDL_Rect& r : drawer_->redrawn()) pixels += static_cast<double>(r.w) * r.h;
    return pixels / (static_cast<double>(frameW_) * frameH_);
}

int App::runWindow() {
    using clock = std::chrono::steady_clock;
    running_ = true;
    const auto frame = std::chrono::microseconds(1000000 / Time::kTargetFps);
    auto last = clock::now();
    auto next = last + frame;
    DrawList list, shown;
    Viewport shownVp;
    exposed_ = true;
    FrameStats stats;
    while (running_) {
        handleEvents();
        if (!running_) break;
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        if (stats.on) stats.intervals.push_back(dt * 1000);
        world_->step(dt);
        list.commands.clear();
        world_->buildDrawList(list);
        // A frame that looks like the one on screen is neither drawn nor presented: on a
        // software rasteriser that is nearly all of an idle frame's cost.
        if (exposed_ || !sameDrawing(list, shown) || !sameViewport(world_->viewport, shownVp)) {
            present(list, exposed_ || !sameViewport(world_->viewport, shownVp));
            ++stats.presented;
            if (stats.on) stats.redrawn += redrawnShare();
            ++presented_;
            std::swap(list, shown);
            shownVp = world_->viewport;
            exposed_ = false;
        }
        // Sleep to the next frame's deadline instead of spinning.
        now = clock::now();
        if (next > now) std::this_thread::sleep_until(next);
        next += frame;
        if (clock::now() > next + frame * 4) next = clock::now() + frame;  // after a hitch
    }
    stats.print();
    return 0;
}

void App::step(float dt) {
    world_->step(dt);
}

bool App::showFrame(float dt) {
    if (!window_) {
        step(dt);
        return true;
    }
    running_ = true;
    handleEvents();
    if (!running_) return false;
    if (dt > 0) world_->step(dt);
    DrawList list;
    world_->buildDrawList(list);
    drawer_->draw(list, world_->viewport);
    SDL_RenderPresent(renderer_);
    ++presented_;
    return true;
}

// Draws the world as it stands without stepping it. The picture has the size given in the options,
// even if the window has been resized since.
bool App::screenshot(const std::string& path) {
    DrawList list;
    world_->buildDrawList(list);
    int w = options_.windowW, h = options_.windowH;
    return writeFramePng(list, w, h, path);
}

}  // namespace engine
