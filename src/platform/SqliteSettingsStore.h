#pragma once
// Stored settings in one SQLite table in the data folder.
//
// Every write is its own transaction in write-ahead-log mode with synchronous=NORMAL: the
// write has reached the operating system when it returns, so a killed process keeps it (only
// a power cut may drop the last few). The player's profile is never thrown away for a fault
// that is not damage:
// - a database locked by another process is waited for (the busy wait);
// - one that cannot be read or written (no permission, a read-only folder, still locked after
//   the wait) is left exactly as it is: whatever can be read of it is kept in memory for this
//   run, and one log line says that the profile cannot be saved;
// - only a database that SQLite reports as damaged is moved aside under a dated name, after
//   every row that can still be read has been copied into the fresh one;
// - an empty (0-byte) file starts a fresh profile with a log line.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteSettingsStore : public ISettingsStore {
  public:
    static constexpr const char* kFileName = "settings.db";
    /// How long an open or a write waits for another process's lock before giving up.
    static constexpr std::chrono::milliseconds kBusyWait{2000};

    /// Open the database at `file`. Never fails: when the file cannot be used, the store keeps
    /// what it could read of it in memory for this run.
    static std::shared_ptr<SqliteSettingsStore> open(
        const std::filesystem::path& file, std::chrono::milliseconds busyWait = kBusyWait);

    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    std::optional<SettingValue> find(const std::string& key) override;
    bool set(const std::string& key, const SettingValue& value) override;
    bool remove(const std::string& key) override;

    /// True when the file could not be used and values live only as long as this store.
    bool inMemory() const { return inMemory_; }
    const std::filesystem::path& file() const { return file_; }

    using Row = std::pair<std::string, SettingValue>;

  private:
    enum class Fault { None, Busy, Damage, Other };

    SqliteSettingsStore(std::filesystem::path file, std::chrono::milliseconds busyWait);

    void start();
    Fault openAt(const std::string& location, std::string& why);
    void close();
    /// The file is damaged: save what can be read, move it aside, start over with the rows.
    void recover(const std::string& why);
    /// The file cannot be used as it is: keep its readable rows in memory, leave it untouched.
    /// `locked`: another process holds the file, so it is only read through its locks.
    void keepInMemory(const std::string& why, bool locked = false);
    /// A new database with `rows` at the file's name, built aside and then moved into place.
    bool createFresh(const std::vector<Row>& rows, std::string& why);
    bool insertAll(const std::vector<Row>& rows);
    /// Run a prepared write; recovers once from a database that went bad under us.
    bool runWrite(sqlite3_stmt*(SqliteSettingsStore::*which), const std::string& key,
                  const SettingValue* value);

    std::filesystem::path file_;
    std::chrono::milliseconds busyWait_;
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
