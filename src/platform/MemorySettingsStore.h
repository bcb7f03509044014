#pragma once
// Settings kept in memory only: for tests and tools that must not touch the disk.
#include "platform/SettingsStore.h"
#include "platform/SettingsView.h"

namespace platform {

class MemorySettingsStore : public ISettingsStore {
  public:
    std::optional<SettingValue> find(const std::string& key) override { return view_.find(key); }
    bool set(const std::string& key, const SettingValue& value) override {
        view_.put(key, value);
        return true;
    }
    bool remove(const std::string& key) override {
        view_.put(key, std::nullopt);
        return true;
    }

  protected:
    void beginScope() override { view_.begin(); }
    void endScope(bool keep) override { view_.end(keep); }

  private:
    SettingsView view_;
};

}  // namespace platform
