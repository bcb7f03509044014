#include "platform/DataFolder.h"

#include <cstdlib>
#include <system_error>

#include "engine/Log.h"
#include "engine/Services.h"
#include "platform/DeviceId.h"
#include "platform/SettingsStore.h"

namespace platform {

namespace {
struct FolderSlot {
    std::filesystem::path folder;
};

std::filesystem::path defaultFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "zorbly";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "zorbly";
    return std::filesystem::path("zorbly-data");
}

bool ensure(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code decides, because create_directories also returns false for a folder that
    // already exists.
    if (ec) {
        engine::logLine("Cannot create data folder " + folder.string() + ": " + ec.message());
        return false;
    }
    return true;
}
}  // namespace

bool DataFolder::set(const std::filesystem::path& folder) {
    auto& slot = engine::Services::current().get<FolderSlot>();
    slot.folder = folder;
    useSettings(nullptr);
    DeviceId::forget();
    // The new folder stays selected even when this returns false.
    return ensure(folder);
}

std::filesystem::path DataFolder::userCache() {
    std::filesystem::path folder;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        folder = std::filesystem::path(xdg) / "zorbly";
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::filesystem::path(home) / ".cache" / "zorbly";
    return !folder.empty() && ensure(folder) ? folder : std::filesystem::path();
}

std::filesystem::path DataFolder::path() {
    auto& slot = engine::Services::current().get<FolderSlot>();
    if (slot.folder.empty()) {
        slot.folder = defaultFolder();
        ensure(slot.folder);
    }
    return slot.folder;
}

}  // namespace platform
