#pragma once
// The application: one world and the backend that shows it. In a window it runs the frame loop
// itself (60 frames per second, sleeping between frames, drawing only frames that differ from
// the one on screen, and of those only the parts that changed); headless, its caller steps it
// with a fixed frame time.
#include <functional>
#include <memory>
#include <string>

#include "engine/KeyMap.h"
#include "engine/World.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

struct DrawList;
class SdlRenderer;
class AudioDevice;

struct AppOptions {
    bool headless = false;
    int windowW = 540, windowH = 960;
    uint64_t seed = 1;
    std::string title = "Zorbly";
};

class App {
  public:
    explicit App(const AppOptions& options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    World& world() { return *world_; }
    const AppOptions& options() const { return options_; }

    /// Open the window (false with one log line when there is no display).
    bool openWindow();
    /// Run the window's frame loop until it is closed. Returns the exit status.
    int runWindow();
    /// Headless: run one frame of `dt` seconds.
    void step(float dt);
    /// Window, for a caller that runs its own loop (a replay being watched): take the
    /// window's events, run one frame of `dt` seconds (none for 0) and show it. False once
    /// the window was closed.
    bool showFrame(float dt);
    /// Write the current frame as PNG (in every mode).
    bool screenshot(const std::string& path);
    /// Install the audio device; the app owns it.
    void setAudio(std::unique_ptr<AudioDevice> device);
    /// Called on every key press in the window (SDL keycode), besides the game keys the world
    /// gets (Input::keys).
    std::function<void(int key)> onKey;
    /// Frames the window's loop has drawn and presented (a frame like the last one is not).
    uint64_t presentedFrames() const { return presented_; }
    /// Ask the window loop to stop after this frame.
    void quit() { running_ = false; }

  private:
    void handleEvents();
    /// Draw `list` (all of it when `full`, else what changed) and present it.
    void present(const DrawList& list, bool full);
    /// The share of the window the last presented frame drew again.
    double redrawnShare() const;
    AppOptions options_;
    std::unique_ptr<World> world_;
    std::unique_ptr<AudioDevice> audio_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderer> drawer_;
    SDL_Texture* frame_ = nullptr;  ///< the frame on screen, kept to redraw only changes
    int frameW_ = 0, frameH_ = 0;
    bool keepFrame_ = true;
    bool onSurface_ = false;  ///< a software renderer drawing on the window's surface
    bool running_ = false;
    bool exposed_ = true;
    uint64_t presented_ = 0;  ///< the next frame is drawn even when it looks like the last one
    StickKeys stickX_, stickY_;
};

}  // namespace engine
