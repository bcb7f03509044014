#pragma once
// A fresh game world with its own empty data folder, removed again at the end of the test.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/Services.h"
#include "platform/DataFolder.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"

namespace testing_support {

inline std::filesystem::path makeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorbly-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

/// A fresh, empty folder, removed again at the end (a data folder to hand a whole game).
class ScratchFolder {
  public:
    ScratchFolder() : folder_(makeTempFolder()) {}
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    std::string string() const { return folder_.string(); }

  private:
    std::filesystem::path folder_;
};

/// A fresh, empty data folder for the world entered on this thread, removed again at the end,
/// so nothing the test does can reach the player's own folder. With `memorySettings` the
/// world's settings live in memory from the start.
class TempDataFolder {
  public:
    explicit TempDataFolder(bool memorySettings = false) {
        platform::DataFolder::set(folder_.path());
        if (memorySettings)
            platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
    }

    const std::filesystem::path& folder() const { return folder_.path(); }

  private:
    ScratchFolder folder_;
};

class TempWorld {
  public:
    TempWorld() : folder_(makeTempFolder()), scope_(services_) {
        platform::DataFolder::set(folder_);
    }
    ~TempWorld() {
        services_.clear();  // close the database before its folder goes
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    TempWorld(const TempWorld&) = delete;
    TempWorld& operator=(const TempWorld&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    engine::Services& services() { return services_; }

  private:
    std::filesystem::path folder_;
    engine::Services services_;
    engine::Services::Scope scope_;
};

}  // namespace testing_support
