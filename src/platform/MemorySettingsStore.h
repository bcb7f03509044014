#pragma once
// Settings kept in memory only: for tests and tools that must not touch the disk.
#include <unordered_map>

#include "platform/SettingsStore.h"

namespace platform {

class MemorySettingsStore : public ISettingsStore {
  public:
    std::optional<SettingValue> find(const std::string& key) override;
    bool set(const std::string& key, const SettingValue& value) override;
    bool remove(const std::string& key) override;

  private:
    std::unordered_map<std::string, SettingValue> values_;
};

}  // namespace platform
