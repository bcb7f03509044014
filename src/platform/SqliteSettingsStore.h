#pragma once
// Stored settings in one SQLite table in the data folder.
//
// The whole table is read into memory at open, and reads never touch the file again. A write
// outside a transaction scope is its own commit in write-ahead-log mode with
// synchronous=NORMAL: it has reached the operating system when it returns, so a killed process
// keeps it. A scope's writes go in as one commit when it ends, synced to the disk, so a
// purchase survives a power cut too. The player's profile is never thrown away for a fault
// that is not damage:
// - a database locked by another process at open is waited for (the busy wait); one locked
//   while the game runs is never waited for on the main thread: the writes stay in memory,
//   reads see them, and they go in together, as one commit, at a later write or frame;
// - one that cannot be read or written (no permission, a read-only folder, still locked after
//   the wait) is left exactly as it is: whatever can be read of it is kept in memory for this
//   run, and one log line says that the profile cannot be saved;
// - only a database that SQLite reports as damaged is moved aside under a dated name, after
//   every row that can still be read has been copied into the fresh one: through SQLite, and
//   page by page for the rows its walk cannot reach (a bad root page hides all of them);
// - an empty (0-byte) file starts a fresh profile with a log line; a file shorter than a page
//   is damage (SQLite would quietly take it for an empty database).
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/SettingsStore.h"
#include "platform/SettingsView.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteSettingsStore : public ISettingsStore {
  public:
    static constexpr const char* kFileName = "settings.db";
    /// How long the open, and the last write at close, wait for another process's lock.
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
    void retryPending() override;
    size_t pendingWrites() const override { return pending_.size(); }

    /// True when the file could not be used and values live only as long as this store.
    bool inMemory() const { return inMemory_; }
    const std::filesystem::path& file() const { return file_; }

    using Row = std::pair<std::string, SettingValue>;

  protected:
    void beginScope() override;
    void endScope(bool keep) override;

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
    /// Hold `rows` in memory only, for this run.
    void holdOnly(const std::vector<Row>& rows);
    /// A new database with `rows` at the file's name, built aside and then moved into place.
    bool createFresh(const std::vector<Row>& rows, std::string& why);
    bool insertAll(const std::vector<Row>& rows);
    /// Read the whole table into the view.
    bool loadAll(std::string& why);
    bool write(const std::string& key, std::optional<SettingValue> value);
    /// Write what waits as one commit; `sync` also syncs it to the disk. A lock or a passing
    /// fault keeps it waiting for a retry; damage starts a fresh file from the view.
    void flush(bool sync);
    /// One attempt: the SQLite result code, with `why` on failure.
    int commitPending(bool sync, std::string& why);

    std::filesystem::path file_;
    std::chrono::milliseconds busyWait_;
    bool inMemory_ = false;
    bool loaded_ = false;  ///< the view holds the whole profile
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    /// Every value. This process is the database's only writer, so the copy stays true; it
    /// saves the file locks of a read, which the game does every frame.
    SettingsView view_;
    /// Written in memory, not yet in the file (nothing: a deletion).
    std::unordered_map<std::string, std::optional<SettingValue>> pending_;
    bool pendingSync_ = false;  ///< what waits holds a scope's commit
    std::chrono::steady_clock::time_point nextRetry_{};
    std::chrono::milliseconds retryDelay_{0};
    std::string reported_;  ///< the fault of the waiting writes already logged
};

}  // namespace platform
