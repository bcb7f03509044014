#pragma once
// A fresh game world with its own empty data folder, removed again at the end of the test.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/Services.h"
#include "platform/DataFolder.h"

namespace testing_support {

inline std::filesystem::path makeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorbly-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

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
