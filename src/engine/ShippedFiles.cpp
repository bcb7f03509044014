#include "engine/ShippedFiles.h"

#include <SDL.h>

namespace engine {

namespace {
std::filesystem::path installedDataDir() {
    // Found from the binary's own folder, not from the install prefix of the build: the
    // installed tree may be moved or installed under another --prefix.
    char* base = SDL_GetBasePath();
    if (!base) return {};
    std::filesystem::path dir = (std::filesystem::path(base) / ZORBLY_DATA_FROM_BINARY);
    SDL_free(base);
    return dir.lexically_normal();
}
}  // namespace

std::filesystem::path shippedFile(const std::filesystem::path& relative,
                                  const std::filesystem::path& fallback) {
    static const std::filesystem::path installed = installedDataDir();
    if (installed.empty()) return fallback;
    std::error_code ec;
    std::filesystem::path file = installed / relative;
    return std::filesystem::is_regular_file(file, ec) ? file : fallback;
}

}  // namespace engine
