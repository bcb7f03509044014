#pragma once
// The automation driver: runs a headless game from a script, one command per line, stepping
// frames of 1/60 s. Game subsystems add their own commands and dump fields.
#include <functional>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/App.h"

namespace engine {
class Node;
class UINode;
}  // namespace engine

namespace app {

class Driver {
  public:
    static constexpr float kFrame = 1.f / 60.f;
    /// A command's handler: returns an error reason, or "" on success.
    using Handler = std::function<std::string(const std::vector<std::string>& args)>;

    Driver(engine::App& app, std::ostream& out, std::ostream& err);

    void addCommand(const std::string& name, Handler h);
    void addDumpField(std::function<void(nlohmann::json&)> f);

    /// Run a whole script. Returns the exit status: 0, or 2 on the first failing command.
    int run(std::istream& script);
    /// Run one line (no comment handling). Returns the error reason or "".
    std::string execute(const std::string& line);

    /// Step one frame.
    void frame();
    /// Run frames for `seconds` of game time (real frames of 1/60 s while the clock is stopped).
    void runFor(float seconds);
    /// Run frames until `done` holds; false after `maxSeconds` of game time.
    bool runUntil(const std::function<bool()>& done, float maxSeconds);

    /// Pointer helpers on the reference canvas; coordinates as scripts give them (origin at
    /// the top left, y down).
    void press(float x, float y);
    void move(float x, float y);
    void release(float x, float y);
    /// Press and release delivered at once, without a frame (the simulator without frames).
    void pressNow(float x, float y);
    void releaseNow(float x, float y);
    /// Queue a press or a release for the next frame (or delivery) without running one.
    void pushPress(float x, float y);
    void pushRelease(float x, float y);

    /// The on-screen UI element at a path "Screen/Child/...", or "Screen/Name" for the one
    /// element of that name under the screen; null when there is none (or two).
    engine::UINode* findElement(const std::string& path) const;
    /// Paths of the tappable elements that a tap at their centre would reach, as
    /// "Screen/Name" where that names one element.
    std::vector<std::string> tappablePaths() const;
    nlohmann::json dump();
    /// An element's path as `buttons` lists it: "Screen/Name" where that names it alone.
    std::string elementPath(const engine::UINode* element) const;
    bool quitRequested() const { return quit_; }
    engine::App& app() { return app_; }
    std::ostream& out() { return out_; }

  private:
    engine::App& app_;
    std::ostream& out_;
    std::ostream& err_;
    std::map<std::string, Handler> commands_;
    std::vector<std::function<void(nlohmann::json&)>> dumpFields_;
    bool quit_ = false;
};

/// Input echoed back in an error, cut to 80 characters.
std::string echo(const std::string& input);
/// One JSON line as the driver prints it: text that is not UTF-8 is replaced, never thrown on.
std::string jsonLine(const nlohmann::json& value);

/// Parse a number argument; false when it is not one.
bool parseFloat(const std::string& s, float& out);
bool parseInt(const std::string& s, int& out);

}  // namespace app
