#pragma once
// The player's stored settings: integer and text values under text keys.
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {

/// One stored value: an integer or a text.
using SettingValue = std::variant<int, std::string>;

/// A persistent key-value store. Writes answer false (and log a line) when they could not be
/// kept; reads never fail, an absent or unreadable value yields the default.
class ISettingsStore {
  public:
    virtual ~ISettingsStore() = default;

    /// The stored value under `key`, or nothing when the key is absent.
    virtual std::optional<SettingValue> find(const std::string& key) = 0;
    /// Store `value` under `key`, replacing any value of either kind; durable once it returns
    /// true.
    virtual bool set(const std::string& key, const SettingValue& value) = 0;
    /// Delete `key`; deleting an absent key succeeds.
    virtual bool remove(const std::string& key) = 0;

    /// The integer under `key`; `fallback` when absent or when a text is stored there.
    int getInt(const std::string& key, int fallback);
    /// The text under `key`; `fallback` when absent or when an integer is stored there.
    std::string getText(const std::string& key, const std::string& fallback);
    bool setInt(const std::string& key, int value) { return set(key, SettingValue(value)); }
    bool setText(const std::string& key, const std::string& value) {
        return set(key, SettingValue(value));
    }
    bool hasKey(const std::string& key) { return find(key).has_value(); }
};

/// The settings store of the current world. When none was installed, a SQLite store is opened
/// in the world's data folder on first use.
ISettingsStore& settings();

/// Install `store` as the current world's settings store (for example an in-memory store in
/// tests). Passing nullptr closes the current one; the next use reopens from the data folder.
void useSettings(std::shared_ptr<ISettingsStore> store);

}  // namespace platform
