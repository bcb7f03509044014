#include "platform/SqliteSettingsStore.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <system_error>

#include "engine/Log.h"

namespace platform {

namespace {

bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

std::string dateStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Moves the database and its log out of the way; the shared-memory index is rebuilt by SQLite
// and carries nothing of value. Answers the name the database now has, or empty.
std::string moveAside(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string base = file.string() + ".damaged-" + dateStamp();
    std::string target = base;
    for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    std::string moved;
    if (fs::exists(file, ec)) {
        fs::rename(file, target, ec);
        if (!ec) moved = target;
    }
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path side = file.string() + suffix;
        if (fs::exists(side, ec)) fs::rename(side, target + suffix, ec);
    }
    fs::remove(file.string() + "-shm", ec);
    return moved;
}

}  // namespace

SqliteSettingsStore::SqliteSettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

SqliteSettingsStore::~SqliteSettingsStore() {
    close();
}

std::shared_ptr<SqliteSettingsStore> SqliteSettingsStore::open(const std::filesystem::path& file) {
    std::shared_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(file));
    std::string why;
    if (!store->openAt(file.string(), why)) store->startOver(why);
    return store;
}

bool SqliteSettingsStore::openAt(const std::string& location, std::string& why) {
    close();
    int rc =
        sqlite3_open_v2(location.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // NORMAL in WAL mode syncs only at checkpoints: a committed write survives a killed
    // process, and writes stay well under a tenth of a millisecond.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
    char* err = nullptr;
    rc = sqlite3_exec(db_, setup, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        why = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        close();
        return false;
    }
    // A file can open and still be damaged inside; the table is small, so look at all of it.
    sqlite3_stmt* check = nullptr;
    std::string verdict;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK) {
        while (sqlite3_step(check) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(check, 0);
            if (t && verdict.empty()) verdict = reinterpret_cast<const char*>(t);
        }
    }
    sqlite3_finalize(check);
    if (verdict != "ok") {
        why = verdict.empty() ? std::string(sqlite3_errmsg(db_)) : verdict;
        close();
        return false;
    }
    if (sqlite3_prepare_v3(db_, "SELECT value FROM settings WHERE key=?1", -1,
                           SQLITE_PREPARE_PERSISTENT, &select_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)", -1,
                           SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "DELETE FROM settings WHERE key=?1", -1, SQLITE_PREPARE_PERSISTENT,
                           &delete_, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        close();
        return false;
    }
    return true;
}

void SqliteSettingsStore::close() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    select_ = upsert_ = delete_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteSettingsStore::startOver(const std::string& why) {
    close();
    cache_.clear();
    std::string moved = moveAside(file_);
    std::string fresh;
    if (openAt(file_.string(), fresh)) {
        engine::logLine(
            "Settings database " + file_.string() + " unusable (" + why + "); " +
            (moved.empty() ? std::string("nothing to move aside") : "moved aside to " + moved) +
            ", starting fresh");
        return;
    }
    std::string mem;
    openAt(":memory:", mem);
    inMemory_ = true;
    engine::logLine("Settings database " + file_.string() + " unusable (" + why + ", then " +
                    fresh + "); keeping settings in memory for this run");
}

std::optional<SettingValue> SqliteSettingsStore::find(const std::string& key) {
    if (auto hit = cache_.find(key); hit != cache_.end()) return hit->second;
    if (!select_) return std::nullopt;
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    std::optional<SettingValue> result;
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(select_, 0)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(select_, 0);
                result = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
                break;
            }
            case SQLITE_TEXT: {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
                result = std::string(t, static_cast<size_t>(sqlite3_column_bytes(select_, 0)));
                break;
            }
            default:  // nothing we write; read as absent
                break;
        }
    } else if (rc != SQLITE_DONE) {
        engine::logLine("Settings read of " + key + " failed: " + sqlite3_errmsg(db_));
    }
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    if (isDamage(rc))
        startOver(sqlite3_errstr(rc));
    else if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        cache_[key] = result;
    return result;
}

bool SqliteSettingsStore::runWrite(sqlite3_stmt*(SqliteSettingsStore::*which),
                                   const std::string& key, const SettingValue* value) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3_stmt* stmt = this->*which;
        if (!stmt) break;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) {
            if (const int* i = std::get_if<int>(value))
                sqlite3_bind_int(stmt, 2, *i);
            else {
                const auto& s = std::get<std::string>(*value);
                sqlite3_bind_text(stmt, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc == SQLITE_DONE) {
            if (value)
                cache_[key] = *value;
            else
                cache_[key] = std::nullopt;
            return true;
        }
        std::string why = sqlite3_errmsg(db_);
        if (!isDamage(rc) || attempt == 1) {
            engine::logLine("Settings write of " + key + " failed: " + why);
            return false;
        }
        // The file went bad while we were running: start over and keep this write at least.
        startOver(why);
    }
    return false;
}

bool SqliteSettingsStore::set(const std::string& key, const SettingValue& value) {
    return runWrite(&SqliteSettingsStore::upsert_, key, &value);
}

bool SqliteSettingsStore::remove(const std::string& key) {
    return runWrite(&SqliteSettingsStore::delete_, key, nullptr);
}

}  // namespace platform
