/*
 * Checks an address or a data-folder file, records the accepted address in a list kept in the
 * current services, and hands it to SDL's opener only when there is a world and it is not
 * headless. Both functions record before that test and before the SDL call, so the list also holds
 * addresses whose opening then failed, while refused ones never enter it.
 */
#include "platform/UrlOpener.h"

#include <SDL.h>

#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/World.h"
#include "platform/DataFolder.h"

namespace platform {

namespace {
struct Opened {
    std::vector<std::string> urls;
};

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
    engine::Services::current().get<Opened>().urls.push_back(address);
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
    // With the folder /d, the file /d/a.png gives a.png, while /e/a.png gives ../e/a.png and is
    // refused for its first part. Both paths are resolved beforehand, so the test sees where links
    // and ".." parts lead.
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
        // Unsigned, so bytes from 0x80 up give valid indexes into the hex table: a space (0x20)
        // becomes %20 and the byte 0xC3 becomes %C3.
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
    engine::Services::current().get<Opened>().urls.push_back(address);
    engine::World* w = engine::World::current();
    if (!w || w->headless) return true;
    if (SDL_OpenURL(address.c_str()) != 0) {
        engine::logLine(std::string("Cannot open the file: ") + SDL_GetError());
        return false;
    }
    return true;
}

const std::vector<std::string>& openedUrls() {
    return engine::Services::current().get<Opened>().urls;
}

}  // namespace platform
