#include "platform/SqliteSettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <set>
#include <system_error>

#include "engine/Log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

bool isBusy(int rc) {
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

std::string dateStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

/// A file name as an SQLite URI with `query`, so that names holding '?', '#' or '%' survive.
std::string uriOf(const fs::path& file, const char* query) {
    std::string out = "file:";
    for (unsigned char c : file.string()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    out += '?';
    out += query;
    return out;
}

// Moves the database and its log out of the way; the shared-memory index is rebuilt by SQLite
// and carries nothing of value. Answers the name the database now has, or empty.
std::string moveAside(const fs::path& file) {
    std::error_code ec;
    std::string base = file.string() + ".damaged-" + dateStamp();
    std::string target = base;
    for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    std::string moved;
    if (fs::exists(file, ec)) {
        fs::rename(file, target, ec);
        if (ec) return moved;
        moved = target;
    }
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path side = file.string() + suffix;
        if (!fs::exists(side, ec)) continue;
        if (fs::file_size(side, ec) == 0 && !ec)
            fs::remove(side, ec);  // holds nothing; left by a reader
        else
            fs::rename(side, target + suffix, ec);
    }
    fs::remove(file.string() + "-shm", ec);
    return moved;
}

void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

/// A stored integer as the game's int. Nothing the game writes lies outside, so a value that
/// does is damage and reads as absent.
std::optional<int> intOf(sqlite3_int64 v) {
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

/// A stored row as the game's value; nothing for a kind the game never writes.
std::optional<SettingValue> valueOf(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            if (auto i = intOf(sqlite3_column_int64(stmt, column))) return *i;
            return std::nullopt;
        case SQLITE_TEXT: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            return std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
        }
        default:
            return std::nullopt;
    }
}

// Reads every row that can still be read, through a read-only connection of its own. A scan
// of the keys stops at the first damaged page, so the rows behind it are reached by a second
// scan from the other end. Each row is then fetched by its place in the scan, which steps
// over the rows before it without reading them: a damaged value loses only its own row (a
// search by key would stumble over it too). Answers false, with `why`, when the table could
// not be reached at all.
bool readRows(const std::string& uri, std::chrono::milliseconds busyWait,
              std::vector<SqliteSettingsStore::Row>& rows, std::string& why) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, static_cast<int>(busyWait.count()));
    // A file cut short claims more pages than it holds, which SQLite refuses unless this is
    // set; the connection is read-only, so nothing can be written through it.
    sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    bool reached = false;
    std::set<std::string> taken;
    for (const char* order : {" ORDER BY key", " ORDER BY key DESC"}) {
        sqlite3_stmt* scan = nullptr;
        rc = sqlite3_prepare_v2(db, (std::string("SELECT key FROM settings") + order).c_str(), -1,
                                &scan, nullptr);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db);
            sqlite3_finalize(scan);
            break;
        }
        reached = true;
        std::vector<std::string> keys;
        while ((rc = sqlite3_step(scan)) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(scan, 0));
            keys.emplace_back(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(scan, 0)));
        }
        const bool complete = rc == SQLITE_DONE;
        if (!complete) why = sqlite3_errmsg(db);
        sqlite3_finalize(scan);
        sqlite3_stmt* row = nullptr;
        std::string byPlace =
            std::string("SELECT key, value FROM settings") + order + " LIMIT 1 OFFSET ?1";
        if (sqlite3_prepare_v2(db, byPlace.c_str(), -1, &row, nullptr) == SQLITE_OK) {
            for (size_t i = 0; i < keys.size(); ++i) {
                if (taken.count(keys[i])) continue;
                sqlite3_bind_int64(row, 1, static_cast<sqlite3_int64>(i));
                if (sqlite3_step(row) == SQLITE_ROW) {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
                    std::string k(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(row, 0)));
                    auto v = valueOf(row, 1);
                    if (k == keys[i] && v) {
                        taken.insert(k);
                        rows.emplace_back(std::move(k), std::move(*v));
                    }
                }
                sqlite3_reset(row);
            }
        }
        sqlite3_finalize(row);
        if (complete) break;
    }
    sqlite3_close_v2(db);
    return reached;
}

std::string valuesText(size_t n) {
    return n == 1 ? std::string("1 value") : std::to_string(n) + " values";
}

}  // namespace

SqliteSettingsStore::SqliteSettingsStore(fs::path file, std::chrono::milliseconds busyWait)
    : file_(std::move(file)), busyWait_(busyWait) {}

SqliteSettingsStore::~SqliteSettingsStore() {
    close();
}

std::shared_ptr<SqliteSettingsStore> SqliteSettingsStore::open(const fs::path& file,
                                                               std::chrono::milliseconds busyWait) {
    std::shared_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(file, busyWait));
    store->start();
    return store;
}

void SqliteSettingsStore::start() {
    const std::string name = file_.string();
    std::error_code ec;
    // Left by a run that was stopped while it built a fresh file; never the live one.
    fs::remove(name + ".new", ec);
    fs::remove(name + ".new-journal", ec);

    std::error_code sizeEc, walEc;
    auto size = fs::file_size(file_, sizeEc);
    auto walSize = fs::file_size(name + "-wal", walEc);
    if (!sizeEc && size == 0 && fs::is_regular_file(file_, ec) && (walEc || walSize == 0)) {
        engine::logLine("Settings database " + name +
                        " is empty (0 bytes); starting a fresh profile");
        fs::remove(file_, ec);
    }
    if (!fs::exists(file_, ec) && !ec) {
        std::string why;
        if (!createFresh({}, why)) {
            keepInMemory(why);
            return;
        }
    }
    std::string why;
    switch (openAt(name, why)) {
        case Fault::None:
            if (sqlite3_db_readonly(db_, "main") == 1) keepInMemory("the file is read-only");
            return;
        case Fault::Damage:
            recover(why);
            return;
        case Fault::Busy:
            keepInMemory(why + ", still after waiting " + std::to_string(busyWait_.count()) + " ms",
                         true);
            return;
        case Fault::Other:
            keepInMemory(why);
            return;
    }
}

SqliteSettingsStore::Fault SqliteSettingsStore::openAt(const std::string& location,
                                                       std::string& why) {
    close();
    auto fail = [&](int rc, std::string text) {
        why = std::move(text);
        close();
        return isDamage(rc) ? Fault::Damage : isBusy(rc) ? Fault::Busy : Fault::Other;
    };
    int rc =
        sqlite3_open_v2(location.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fail(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busyWait_.count()));
    // NORMAL in WAL mode syncs only at checkpoints: a committed write survives a killed
    // process, and writes stay well under a tenth of a millisecond.
    std::string setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
    setup += kCreateTable;
    char* err = nullptr;
    rc = sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string text = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return fail(rc, text);
    }
    // A file can open and still be damaged inside; the table is small, so look at all of it.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_));
    std::string verdict;
    while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(check, 0);
        if (t && verdict.empty()) verdict = reinterpret_cast<const char*>(t);
    }
    std::string stepError = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
    sqlite3_finalize(check);
    if (rc != SQLITE_DONE) return fail(rc, stepError);
    if (verdict != "ok") return fail(SQLITE_CORRUPT, verdict);
    if ((rc = sqlite3_prepare_v3(db_, "SELECT value FROM settings WHERE key=?1", -1,
                                 SQLITE_PREPARE_PERSISTENT, &select_, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)",
                                 -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db_, "DELETE FROM settings WHERE key=?1", -1,
                                 SQLITE_PREPARE_PERSISTENT, &delete_, nullptr)) != SQLITE_OK)
        return fail(rc, sqlite3_errmsg(db_));
    return Fault::None;
}

void SqliteSettingsStore::close() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    select_ = upsert_ = delete_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteSettingsStore::insertAll(const std::vector<Row>& rows) {
    if (rows.empty()) return true;
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = true;
    sqlite3_stmt* insert = nullptr;
    ok = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)", -1,
                            &insert, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        const auto& [k, v] = rows[i];
        sqlite3_bind_text(insert, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        if (const int* n = std::get_if<int>(&v)) {
            sqlite3_bind_int(insert, 2, *n);
        } else {
            const auto& s = std::get<std::string>(v);
            sqlite3_bind_text(insert, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok =
        sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    return ok;
}

bool SqliteSettingsStore::createFresh(const std::vector<Row>& rows, std::string& why) {
    close();
    const std::string temp = file_.string() + ".new";
    std::error_code ec;
    fs::remove(temp, ec);
    fs::remove(temp + "-journal", ec);
    // Built under another name and moved into place when complete, so that a run stopped
    // halfway never leaves an empty or half-filled file under the real name.
    bool ok = sqlite3_open_v2(temp.c_str(), &db_,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK &&
              sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK &&
              insertAll(rows);
    if (!ok) why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    close();
    if (ok) {
        fs::rename(temp, file_, ec);
        if (ec) {
            why = ec.message();
            ok = false;
        }
    }
    if (!ok) {
        fs::remove(temp, ec);
        fs::remove(temp + "-journal", ec);
        return false;
    }
    syncFolder(file_.parent_path());
    return true;
}

void SqliteSettingsStore::recover(const std::string& why) {
    close();
    std::vector<Row> rows;
    std::string readWhy;
    readRows(uriOf(file_, "mode=ro"), busyWait_, rows, readWhy);
    // Values read or written in this run are known to be right, whatever the file now says.
    for (const auto& [k, v] : cache_) {
        std::erase_if(rows, [&k = k](const Row& r) { return r.first == k; });
        if (v) rows.emplace_back(k, *v);
    }
    cache_.clear();
    const std::string name = file_.string();
    std::string moved = moveAside(file_);
    std::string fresh;
    if (!moved.empty() && createFresh(rows, fresh) && openAt(name, fresh) == Fault::None) {
        engine::logLine("Settings database " + name + " is damaged (" + why + "); moved aside to " +
                        moved + ", " + valuesText(rows.size()) +
                        " that could still be read copied into a fresh database");
        return;
    }
    if (moved.empty()) fresh = "it cannot be moved aside";
    std::string mem;
    openAt(":memory:", mem);
    insertAll(rows);
    inMemory_ = true;
    engine::logLine("Settings database " + name + " is damaged (" + why +
                    ") and cannot be replaced (" + fresh + "); " + valuesText(rows.size()) +
                    " that could still be read are kept in memory for this run: the profile "
                    "cannot be saved");
}

void SqliteSettingsStore::keepInMemory(const std::string& why, bool locked) {
    close();
    std::vector<Row> rows;
    std::error_code ec;
    bool read = false;
    const bool exists = fs::exists(file_, ec);
    if (exists) {
        std::string readWhy;
        read = readRows(uriOf(file_, "mode=ro"), busyWait_, rows, readWhy);
        // A read-only folder leaves no room for SQLite's lock files; reading the file as it
        // stands is then the only way in. Never for a lock: someone may be writing it.
        if (!read && !locked)
            read = readRows(uriOf(file_, "immutable=1"), busyWait_, rows, readWhy);
    }
    cache_.clear();
    std::string mem;
    openAt(":memory:", mem);
    insertAll(rows);
    inMemory_ = true;
    engine::logLine(
        "Settings database " + file_.string() + " cannot be used (" + why + "); " +
        (read ? valuesText(rows.size()) + " read from it are" : std::string("settings are")) +
        " kept in memory for this run and the profile cannot be saved" +
        (exists ? "; the file is left as it is" : ""));
}

std::optional<SettingValue> SqliteSettingsStore::find(const std::string& key) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (auto hit = cache_.find(key); hit != cache_.end()) return hit->second;
        if (!select_) return std::nullopt;
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        std::optional<SettingValue> result;
        int rc = sqlite3_step(select_);
        if (rc == SQLITE_ROW) {
            switch (sqlite3_column_type(select_, 0)) {
                case SQLITE_INTEGER: {
                    sqlite3_int64 v = sqlite3_column_int64(select_, 0);
                    if (auto i = intOf(v))
                        result = *i;
                    else
                        engine::logLine("Stored " + key + " is out of range (" + std::to_string(v) +
                                        "); read as absent");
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
        }
        std::string why = rc == SQLITE_ROW || rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
        sqlite3_reset(select_);
        sqlite3_clear_bindings(select_);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            cache_[key] = result;
            return result;
        }
        engine::logLine("Settings read of " + key + " failed: " + why);
        if (!isDamage(rc) || attempt == 1) return std::nullopt;
        recover(why);  // then read again from what could be saved
    }
    return std::nullopt;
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
        recover(why);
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
