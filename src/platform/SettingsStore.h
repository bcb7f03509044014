#pragma once
// The player's stored settings: integer and text values under text keys.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {

/// One stored value: an integer or a text.
using SettingValue = std::variant<int, std::string>;

/// A persistent key-value store. Reads never fail: an absent or unreadable value yields the
/// default. A write is seen by every later read at once, even while the file cannot take it.
class ISettingsStore {
  public:
    virtual ~ISettingsStore() = default;

    /// The stored value under `key`, or nothing when the key is absent.
    virtual std::optional<SettingValue> find(const std::string& key) = 0;
    /// Store `value` under `key`, replacing any value of either kind. Outside a transaction it
    /// is in the file when this returns, unless another process holds the file's lock: then it
    /// waits in memory and goes in at a later write or frame (or at close). False only from a
    /// store that cannot keep the value even in memory.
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

    /// Run `body` as one transaction: its writes reach the file together, in one commit, or
    /// not at all, and reads inside it see them at once. A scope opened inside another joins
    /// it. When `body` throws, what it wrote is put back in memory, nothing of it is written,
    /// and the exception goes on.
    void transaction(const std::function<void()>& body);

    /// Try again to write what waits for the file (called once a frame); cheap when nothing
    /// waits.
    virtual void retryPending() {}
    /// Writes kept in memory that have not reached the file yet.
    virtual size_t pendingWrites() const { return 0; }

  protected:
    virtual void beginScope() = 0;
    /// `keep`: the body returned; otherwise it threw.
    virtual void endScope(bool keep) = 0;
};

/// The settings store of the current world. When none was installed, a SQLite store is opened
/// in the world's data folder on first use.
ISettingsStore& settings();

/// Install `store` as the current world's settings store (for example an in-memory store in
/// tests). Passing nullptr closes the current one; the next use reopens from the data folder.
void useSettings(std::shared_ptr<ISettingsStore> store);

}  // namespace platform
