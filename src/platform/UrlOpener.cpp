#include "platform/UrlOpener.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/World.h"
#include "platform/DataFolder.h"

namespace platform {

namespace {
struct Opened {
    std::vector<std::string> urls;
    bool noOpener = false;
    bool told = false;  ///< the missing opener was logged
};

#if defined(__linux__)
// SDL hands the address to xdg-open in a process it does not wait for, so a missing opener
// looks like success: look for it on the search path first.
bool desktopOpener() {
    static const bool found = [] {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= dirs.size()) {
            const size_t end = std::min(dirs.find(':', start), dirs.size());
            const std::string dir = dirs.substr(start, end - start);
            if (!dir.empty() && ::access((dir + "/xdg-open").c_str(), X_OK) == 0) return true;
            start = end + 1;
        }
        return false;
    }();
    return found;
}
#else
bool desktopOpener() {
    return true;
}
#endif

/// Nothing can open addresses here: log it once per world and answer false.
bool noOpener(Opened& o) {
    if (!o.told) engine::logLine("No program on this system opens addresses");
    o.told = true;
    return false;
}

// Only addresses a player would expect a game to open; anything else (a file, a program's
// own scheme) could run something on the device.
bool allowedScheme(const std::string& a) {
    for (const char* s : {"https://", "http://", "mailto:"})
        if (a.rfind(s, 0) == 0) return true;
    return false;
}
}  // namespace

bool openUrl(const std::string& address) {
    if (!allowedScheme(address) || address.size() > 4096 ||
        address.find_first_of("\r\n") != std::string::npos) {
        engine::logLine("Refused to open an address that is not a web or mail address");
        return false;
    }
    Opened& o = engine::Services::current().get<Opened>();
    if (!hasOpener()) return noOpener(o);
    o.urls.push_back(address);
    engine::World* w = engine::World::current();
    if (!w || w->headless) return true;
    if (SDL_OpenURL(address.c_str()) != 0) {
        engine::logLine(std::string("Cannot open the address: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool openDataFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto folder = std::filesystem::weakly_canonical(DataFolder::path(), ec);
    const auto path = std::filesystem::weakly_canonical(file, ec);
    auto rel = path.lexically_relative(folder);
    if (ec || rel.empty() || *rel.begin() == ".." || path.extension() != ".png" ||
        !std::filesystem::is_regular_file(path, ec)) {
        engine::logLine("Refused to open a file outside the data folder");
        return false;
    }
    // Escape what an address would read as its own syntax, so the opener gets this very file.
    std::string address = "file://";
    for (char c : path.string()) {
        if (c == '\r' || c == '\n') return false;
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || c == '%' || c == '#' || c == '?' || u >= 0x7f) {
            static const char* hex = "0123456789ABCDEF";
            address += '%';
            address += hex[u >> 4];
            address += hex[u & 15];
        } else {
            address += c;
        }
    }
    Opened& o = engine::Services::current().get<Opened>();
    if (!hasOpener()) return noOpener(o);
    o.urls.push_back(address);
    engine::World* w = engine::World::current();
    if (!w || w->headless) return true;
    if (SDL_OpenURL(address.c_str()) != 0) {
        engine::logLine(std::string("Cannot open the file: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool hasOpener() {
    if (engine::Services::current().get<Opened>().noOpener) return false;
    engine::World* w = engine::World::current();
    return !w || w->headless || desktopOpener();
}

void setNoOpener(bool none) {
    engine::Services::current().get<Opened>().noOpener = none;
}

const std::vector<std::string>& openedUrls() {
    return engine::Services::current().get<Opened>().urls;
}

}  // namespace platform
