#pragma once
// Stored settings in one SQLite table in the data folder.
//
// Every write is its own transaction in write-ahead-log mode with synchronous=NORMAL: the
// write has reached the operating system when it returns, so a killed process keeps it (only
// a power cut may drop the last few). A database that cannot be opened or is damaged is moved
// aside under a dated name and a fresh one is started; the game never stops on it.
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteSettingsStore : public ISettingsStore {
  public:
    static constexpr const char* kFileName = "settings.db";

    /// Open the database at `file`, recovering from a damaged one. Never fails: when not even
    /// a fresh file can be made, the store keeps the values in memory for this run.
    static std::shared_ptr<SqliteSettingsStore> open(const std::filesystem::path& file);

    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    std::optional<SettingValue> find(const std::string& key) override;
    bool set(const std::string& key, const SettingValue& value) override;
    bool remove(const std::string& key) override;

    /// True when no file could be used and values live only as long as this store.
    bool inMemory() const { return inMemory_; }
    const std::filesystem::path& file() const { return file_; }

  private:
    explicit SqliteSettingsStore(std::filesystem::path file);

    bool openAt(const std::string& location, std::string& why);
    void close();
    void startOver(const std::string& why);
    /// Run a prepared write; recovers once from a database that went bad under us.
    bool runWrite(sqlite3_stmt*(SqliteSettingsStore::*which), const std::string& key,
                  const SettingValue* value);

    std::filesystem::path file_;
    bool inMemory_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    /// What each key read or wrote last. This process is the database's only writer, so the
    /// copy stays true; it saves the file locks of a read, which the game does every frame.
    std::unordered_map<std::string, std::optional<SettingValue>> cache_;
};

}  // namespace platform
