#include "app/Driver.h"

#include <SDL.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>

#include "engine/KeyMap.h"
#include "engine/Log.h"
#include "engine/ui/Focus.h"
#include "engine/ui/UINode.h"
#include "engine/ui/Widgets.h"
#include "framework/Echo.h"

namespace app {

using engine::Camera;
using engine::Vec2;

// The whole word must be a finite number: "1.5s", "inf" and "nan" all fail. `out` may already be
// written when the answer is false, as with "1.5s", so callers must test the result first.
bool parseFloat(const std::string& s, float& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

bool parseInt(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

std::string echo(const std::string& input) {
    return echoText(input);
}

std::string jsonLine(const nlohmann::json& value) {
    // Settings and names come from scripts and files: bytes that are not UTF-8 print as
    // U+FFFD rather than stopping the run.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {
// A single wait may run at most a day of game time: longer is a mistake in the script.
constexpr float kMaxWaitSeconds = 86400.f;

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// The flip is its own inverse; `tap` uses the same subtraction to turn a canvas point back into
// script coordinates.
Vec2 toCanvas(float x, float y) {
    return {x, Camera::kRefHeight - y};
}

std::string pathOf(const engine::Node* n) {
    // Paths start at the screen: the child of a canvas.
    std::vector<std::string> parts;
    // The root has no parent, so it never becomes part of a path.
    for (const engine::Node* p = n; p && p->parent(); p = p->parent()) {
        if (dynamic_cast<const engine::Canvas*>(p)) break;
        parts.push_back(p->name());
    }
    std::string s;
    // Parts were gathered from the leaf up, so they are joined backwards: Buy, Panel, Shop gives
    // "Shop/Panel/Buy".
    for (size_t i = parts.size(); i-- > 0;) {
        s += parts[i];
        if (i) s += '/';
    }
    return s;
}

// "left", "space", "enter", "shift+tab" (SDL's key names, any case), or "pad:a", "pad:start",
// "pad:dpleft" (SDL's controller button names): the key the window would give the game.
std::optional<engine::Key> parseKey(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.rfind("pad:", 0) == 0) {
        const auto button = SDL_GameControllerGetButtonFromString(name.substr(4).c_str());
        if (button == SDL_CONTROLLER_BUTTON_INVALID) return std::nullopt;
        return engine::keyFromControllerButton(button);
    }
    uint16_t mod = 0;
    if (name.rfind("shift+", 0) == 0) {
        mod = KMOD_LSHIFT;
        name = name.substr(6);
    }
    if (name == "enter") name = "return";
    const SDL_Keycode code = SDL_GetKeyFromName(name.c_str());
    if (code == SDLK_UNKNOWN) return std::nullopt;
    return engine::keyFromSdl(code, mod);
}
}  // namespace

std::string Driver::elementPath(const engine::UINode* element) const {
    // Buttons are named after their operation, so "Screen/Name" says enough where it is
    // unique; the whole path stays where it is not.
    const std::string p = pathOf(element);
    const auto first = p.find('/'), last = p.rfind('/');
    const std::string s = first == std::string::npos ? p : p.substr(0, first) + p.substr(last);
    return findElement(s) == element ? s : p;
}

Driver::Driver(engine::App& app, std::ostream& out, std::ostream& err)
    : app_(app), out_(out), err_(err) {
    auto expect = [](const std::vector<std::string>& a, size_t n, const char* usage) {
        return a.size() == n ? std::string() : std::string("usage: ") + usage;
    };
    addCommand("wait", [this, expect](const auto& a) {
        if (auto e = expect(a, 1, "wait SECONDS"); !e.empty()) return e;
        float s;
        if (!parseFloat(a[0], s) || s < 0)
            return std::string("wait needs a number of seconds >= 0");
        if (s > kMaxWaitSeconds) return std::string("wait runs at most 86400 seconds (a day)");
        runFor(s);
        return std::string();
    });
    for (const char* name : {"press", "move", "release"}) {
        std::string n = name;
        addCommand(n, [this, n, expect](const auto& a) {
            if (auto e = expect(a, 2, (n + " X Y").c_str()); !e.empty()) return e;
            float x, y;
            if (!parseFloat(a[0], x) || !parseFloat(a[1], y))
                return std::string("coordinates must be numbers");
            if (n == "press")
                press(x, y);
            else if (n == "move")
                move(x, y);
            else
                release(x, y);
            return std::string();
        });
    }
    addCommand("tap", [this, expect](const auto& a) {
        if (auto e = expect(a, 1, "tap PATH"); !e.empty()) return e;
        engine::UINode* el = findElement(a[0]);
        if (!el) return "no element '" + echo(a[0]) + "' on screen";
        Vec2 c = el->canvasRect().center();
        float x = c.x, y = Camera::kRefHeight - c.y;
        press(x, y);
        release(x, y);
        return std::string();
    });
    addCommand("key", [this, expect](const auto& a) {
        if (auto e = expect(a, 1, "key NAME"); !e.empty()) return e;
        const auto k = parseKey(a[0]);
        if (!k) return "no game key '" + echo(a[0]) + "'";
        // A key may lead to pointer presses a frame later (a shot by key is a press and,
        // the frame after, a release, as a tap's): the command returns once they are in.
        auto& input = app_.world().input;
        input.push(*k);
        frame();
        for (int i = 0; i < 8 && (!input.queued.empty() || !input.queuedKeys.empty()); ++i) frame();
        return std::string();
    });
    addCommand("buttons", [this, expect](const auto& a) {
        if (auto e = expect(a, 0, "buttons"); !e.empty()) return e;
        out_ << jsonLine(nlohmann::json(tappablePaths())) << std::endl;
        return std::string();
    });
    addCommand("screenshot", [this, expect](const auto& a) {
        if (auto e = expect(a, 1, "screenshot FILE"); !e.empty()) return e;
        // The reason goes into the one error line, not into a log line before it.
        engine::LogCapture log;
        if (!app_.screenshot(a[0])) {
            auto lines = log.lines();
            return lines.empty() ? "cannot write " + echo(a[0]) : echo(lines[0]);
        }
        return std::string();
    });
    addCommand("dump", [this, expect](const auto& a) {
        if (auto e = expect(a, 0, "dump"); !e.empty()) return e;
        out_ << jsonLine(dump()) << std::endl;
        return std::string();
    });
    addCommand("quit", [this, expect](const auto& a) {
        if (auto e = expect(a, 0, "quit"); !e.empty()) return e;
        quit_ = true;
        return std::string();
    });
}

void Driver::addCommand(const std::string& name, Handler h) {
    // Adding a name again replaces the earlier handler.
    commands_[name] = std::move(h);
}

void Driver::addDumpField(std::function<void(nlohmann::json&)> f) {
    dumpFields_.push_back(std::move(f));
}

void Driver::frame() {
    app_.step(kFrame);
}

void Driver::runFor(float seconds) {
    // Game time is scaled; while the clock stands still, count real frames so a wait ends.
    auto& t = app_.world().time;
    // The microsecond taken off keeps a time sum that rounds to just under the target from costing
    // one more frame.
    double end = t.time + seconds - 1e-6;
    double realEnd = t.unscaledTime + seconds - 1e-6;
    while (t.time < end && t.unscaledTime < realEnd) frame();
}

bool Driver::runUntil(const std::function<bool()>& done, float maxSeconds) {
    auto& t = app_.world().time;
    double end = t.time + maxSeconds;
    double realEnd = t.unscaledTime + maxSeconds;
    // The condition is tested before any frame, so one that already holds steps none, and again
    // after the last frame before the time limit can answer false.
    while (!done()) {
        if (t.time >= end || t.unscaledTime >= realEnd) return false;
        frame();
    }
    return true;
}

void Driver::pushPress(float x, float y) {
    app_.world().input.push(engine::PointerEventType::Down, toCanvas(x, y));
}
void Driver::pushRelease(float x, float y) {
    app_.world().input.push(engine::PointerEventType::Move, toCanvas(x, y));
    app_.world().input.push(engine::PointerEventType::Up, toCanvas(x, y));
}
void Driver::press(float x, float y) {
    pushPress(x, y);
    frame();
}
void Driver::pressNow(float x, float y) {
    pushPress(x, y);
    app_.world().deliverInput();
}
void Driver::releaseNow(float x, float y) {
    pushRelease(x, y);
    app_.world().deliverInput();
}
void Driver::move(float x, float y) {
    app_.world().input.push(engine::PointerEventType::Move, toCanvas(x, y));
    frame();
}
void Driver::release(float x, float y) {
    pushRelease(x, y);
    frame();
}

namespace {
// Active UI elements named `name` anywhere under `n`.
void findNamed(engine::Node* n, const std::string& name, std::vector<engine::UINode*>& out) {
    // A match is searched too, so an element nested inside another of the same name counts as a
    // second one.
    for (auto& c : n->children()) {
        if (!c->activeSelf()) continue;
        if (c->name() == name && c->isUI()) out.push_back(static_cast<engine::UINode*>(c.get()));
        findNamed(c.get(), name, out);
    }
}
}  // namespace

engine::UINode* Driver::findElement(const std::string& path) const {
    auto& root = const_cast<engine::App&>(app_).world().root();
    // A whole path first; then "Screen/Name", the element of that name under the screen.
    for (auto& c : root.children()) {
        auto* cv = dynamic_cast<engine::Canvas*>(c.get());
        if (!cv) continue;
        engine::Node* n = cv;
        std::istringstream parts(path);
        std::string part;
        while (n && std::getline(parts, part, '/')) n = n->child(part);
        // An empty path yields no parts and leaves n at the canvas itself, which is not an answer.
        if (n && n != cv && n->isUI() && n->activeInHierarchy())
            return static_cast<engine::UINode*>(n);
    }
    // Only a path with exactly one slash goes on to the search by name.
    const auto slash = path.find('/');
    if (slash == std::string::npos || path.find('/', slash + 1) != std::string::npos)
        return nullptr;
    const std::string screen = path.substr(0, slash), name = path.substr(slash + 1);
    for (auto& c : root.children()) {
        auto* cv = dynamic_cast<engine::Canvas*>(c.get());
        if (!cv) continue;
        engine::Node* s = cv->child(screen);
        if (!s || !s->activeInHierarchy()) continue;
        std::vector<engine::UINode*> found;
        findNamed(s, name, found);
        // Hidden subtrees were skipped, so a hidden twin doesn't make a name ambiguous. With two
        // visible matches this canvas gives no answer and the next one is tried.
        if (found.size() == 1 && found[0]->activeInHierarchy()) return found[0];
    }
    return nullptr;
}

std::vector<std::string> Driver::tappablePaths() const {
    auto& world = const_cast<engine::App&>(app_).world();
    std::vector<std::string> paths;
    for (const engine::UINode* u : engine::pressableElements(world, world.root()))
        paths.push_back(elementPath(u));
    return paths;
}

nlohmann::json Driver::dump() {
    auto& w = app_.world();
    nlohmann::json j;
    // Frame times are floats; six decimals keep the sums readable without losing a frame.
    j["time"] = std::round(w.time.time * 1e6) / 1e6;
    j["frame"] = w.time.frameCount;
    j["timeScale"] = w.time.timeScale;
    j["sounds"] = w.soundsPlayed;
    // Clearing makes each dump list just the sounds since the one before, so dumping changes
    // state.
    w.soundsPlayed.clear();
    // Fields run in the order they were added and after the built-in keys, so a later one writing
    // the same key wins.
    for (auto& f : dumpFields_) f(j);
    return j;
}

std::string Driver::execute(const std::string& line) {
    auto words = split(line);
    if (words.empty()) return "";
    auto it = commands_.find(words[0]);
    if (it == commands_.end()) return "unknown command '" + echo(words[0]) + "'";
    std::vector<std::string> args(words.begin() + 1, words.end());
    // Handlers reach the game through the current world, so this scope must last for the whole
    // call.
    engine::World::Scope scope(app_.world());
    return it->second(args);
}

int Driver::run(std::istream& script) {
    std::string line;
    int number = 0;
    while (!quit_ && std::getline(script, line)) {
        ++number;
        // A # starts a comment anywhere, even inside an argument. Blank and comment lines still
        // count in `number`, so an error names the line as an editor shows it.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::string error = execute(line);
        if (!error.empty()) {
            err_ << "error: " << number << ": " << error << std::endl;
            return 2;
        }
    }
    return 0;
}

}  // namespace app
