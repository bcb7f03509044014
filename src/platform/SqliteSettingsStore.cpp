#include "platform/SqliteSettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <set>
#include <system_error>

#include "engine/Log.h"
#include "platform/SettingsPageSalvage.h"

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
    if (!pending_.empty() && db_) {
        // The last chance for what waits: the lock may be held a moment longer.
        sqlite3_busy_timeout(db_, static_cast<int>(busyWait_.count()));
        nextRetry_ = {};
        flush(false);
        if (!pending_.empty())
            engine::logLine("Settings database " + file_.string() + " still cannot be written (" +
                            reported_ + "); " + valuesText(pending_.size()) +
                            " written in this run are lost");
    }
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
    // No database is shorter than its smallest page; SQLite would take such a file for an
    // empty database and write over it without a word.
    if (!sizeEc && size > 0 && size < 512 && fs::is_regular_file(file_, ec)) {
        recover("only " + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
                ", shorter than a page");
        return;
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
    if ((rc = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)",
                                 -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db_, "DELETE FROM settings WHERE key=?1", -1,
                                 SQLITE_PREPARE_PERSISTENT, &delete_, nullptr)) != SQLITE_OK)
        return fail(rc, sqlite3_errmsg(db_));
    if (!loadAll(why)) return fail(sqlite3_errcode(db_), why);
    // From here on another process's lock is never waited for on the main thread: what cannot
    // go in waits in memory instead.
    sqlite3_busy_timeout(db_, 0);
    return Fault::None;
}

bool SqliteSettingsStore::loadAll(std::string& why) {
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &all, nullptr) !=
        SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    std::unordered_map<std::string, SettingValue> values;
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        std::string key(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
        if (auto v = valueOf(all, 1))
            values.emplace(std::move(key), std::move(*v));
        else if (sqlite3_column_type(all, 1) == SQLITE_INTEGER)
            engine::logLine("Stored " + key + " is out of range (" +
                            std::to_string(sqlite3_column_int64(all, 1)) + "); read as absent");
    }
    if (rc != SQLITE_DONE) why = sqlite3_errmsg(db_);
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) return false;
    view_.reset(std::move(values));
    loaded_ = true;
    return true;
}

void SqliteSettingsStore::close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    upsert_ = delete_ = nullptr;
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
    if (loaded_) {
        // Everything was read at open and every write since is in the view: it is the profile,
        // whatever the file now says.
        for (const auto& [k, v] : view_.values()) rows.emplace_back(k, v);
    } else {
        std::string readWhy;
        readRows(uriOf(file_, "mode=ro"), busyWait_, rows, readWhy);
        // SQLite's walk stops at a bad interior page, the root above all; the pages under it
        // still hold their rows.
        std::set<std::string> taken;
        for (const auto& r : rows) taken.insert(r.first);
        for (auto& r : salvageSettingsPages(file_))
            if (taken.insert(r.first).second) rows.push_back(std::move(r));
    }
    pending_.clear();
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
    close();
    holdOnly(rows);
    engine::logLine("Settings database " + name + " is damaged (" + why +
                    ") and cannot be replaced (" + fresh + "); " + valuesText(rows.size()) +
                    " that could still be read are kept in memory for this run: the profile "
                    "cannot be saved");
}

void SqliteSettingsStore::holdOnly(const std::vector<Row>& rows) {
    std::unordered_map<std::string, SettingValue> values;
    for (const auto& [k, v] : rows) values.insert_or_assign(k, v);
    view_.reset(std::move(values));
    pending_.clear();
    inMemory_ = true;
    loaded_ = true;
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
    holdOnly(rows);
    engine::logLine(
        "Settings database " + file_.string() + " cannot be used (" + why + "); " +
        (read ? valuesText(rows.size()) + " read from it are" : std::string("settings are")) +
        " kept in memory for this run and the profile cannot be saved" +
        (exists ? "; the file is left as it is" : ""));
}

std::optional<SettingValue> SqliteSettingsStore::find(const std::string& key) {
    return view_.find(key);
}

bool SqliteSettingsStore::write(const std::string& key, std::optional<SettingValue> value) {
    if (view_.inScope()) {
        view_.put(key, std::move(value));
        return true;
    }
    view_.put(key, value);
    if (!inMemory_) pending_.insert_or_assign(key, std::move(value));
    flush(false);
    return true;
}

bool SqliteSettingsStore::set(const std::string& key, const SettingValue& value) {
    return write(key, value);
}

bool SqliteSettingsStore::remove(const std::string& key) {
    return write(key, std::nullopt);
}

void SqliteSettingsStore::beginScope() {
    view_.begin();
}

void SqliteSettingsStore::endScope(bool keep) {
    std::vector<std::string> written = view_.end(keep);
    if (written.empty() || inMemory_) return;
    for (const auto& k : written) pending_.insert_or_assign(k, view_.find(k));
    flush(true);
}

void SqliteSettingsStore::retryPending() {
    if (pending_.empty() || std::chrono::steady_clock::now() < nextRetry_) return;
    flush(false);
}

int SqliteSettingsStore::commitPending(bool sync, std::string& why) {
    auto exec = [&](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); };
    if (sync) exec("PRAGMA synchronous=FULL");
    int rc = exec("BEGIN IMMEDIATE");
    for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
        const auto& [key, value] = *it;
        sqlite3_stmt* stmt = value ? upsert_ : delete_;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) {
            if (const int* i = std::get_if<int>(&*value)) {
                sqlite3_bind_int(stmt, 2, *i);
            } else {
                const auto& s = std::get<std::string>(*value);
                sqlite3_bind_text(stmt, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        // Nothing of a failed commit stays: all of it is tried again later.
        if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
    }
    if (sync) exec("PRAGMA synchronous=NORMAL");
    return rc;
}

void SqliteSettingsStore::flush(bool sync) {
    pendingSync_ = pendingSync_ || sync;
    if (pending_.empty() || !db_) return;
    std::string why;
    const int rc = commitPending(pendingSync_, why);
    if (rc == SQLITE_OK) {
        if (!reported_.empty())
            engine::logLine("Settings database " + file_.string() +
                            " can be written again; what waited is saved");
        pending_.clear();
        pendingSync_ = false;
        reported_.clear();
        retryDelay_ = std::chrono::milliseconds(0);
        return;
    }
    if (isDamage(rc)) {
        // The file went bad while we were running: start over from the view, which holds
        // every write of this run.
        recover(why);
        return;
    }
    // Locked by someone else, or a passing fault (a full disk): keep it all and try again
    // soon, more slowly while it lasts.
    retryDelay_ =
        std::clamp(retryDelay_ * 2, std::chrono::milliseconds(50), std::chrono::milliseconds(2000));
    nextRetry_ = std::chrono::steady_clock::now() + retryDelay_;
    if (reported_ != why) {
        reported_ = why;
        engine::logLine("Settings database " + file_.string() + " cannot be written now (" + why +
                        "); " + valuesText(pending_.size()) +
                        " wait in memory and are tried again");
    }
}

}  // namespace platform
