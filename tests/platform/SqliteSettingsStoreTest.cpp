/*
 * Runs the settings store against real files, real locks and real processes, and checks what each
 * fault leaves both in the open store and on disk. Most tests fill a store, close it so the values
 * are in the file, bring about a fault, and open the file again under a log capture that counts
 * the lines written. A further open then shows what really reached the disk. Helpers at the top
 * lower this thread's privileges or hold a lock from a forked child, and a raw SQLite connection
 * later plays the part of another process.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include "engine/Log.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SqliteSettingsStore.h"
#include "support/TempWorld.h"

namespace fs = std::filesystem;
using platform::SettingValue;
using platform::SqliteSettingsStore;

namespace {

// Built by appending: GCC 12 warns falsely on "literal" + std::string in release builds.
std::string key(const char* prefix, int a, int b = -1) {
    std::string k = prefix;
    k += std::to_string(a);
    // A negative `b` means there is no second part: key("k", 7) gives "k7", key("r", 2, 5) gives
    // "r2_5".
    if (b >= 0) {
        k += '_';
        k += std::to_string(b);
    }
    return k;
}

fs::path dbIn(const fs::path& folder) {
    return folder / SqliteSettingsStore::kFileName;
}

// Counts by the prefix the store gives to files it moves aside, in this folder only and not below
// it. A test that expects one copy therefore also rules out a second file under the same prefix.
std::vector<fs::path> damagedCopies(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with("settings.db.damaged-"))
            out.push_back(e.path());
    return out;
}

// Root reads and writes through any permission bit, and the tests run as root on the build
// machines. Dropping the two capabilities that allow it, for this thread only, lets a
// permission case really run there; they come back at the end of the scope.
class FilePermissionsApply {
  public:
    // applies_ becomes true in three ways: the process is not root, root already lacks both
    // capabilities, or they were lowered here. If a system call fails it stays false, and the
    // caller has to leave its permission case out.
    FilePermissionsApply() {
        if (geteuid() != 0) {
            applies_ = true;
            return;
        }
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        // Both capabilities have numbers below 32, so they sit in the first of the two 32-bit
        // halves that this header version uses; the second half is passed on unchanged.
        const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if ((saved_[0].effective & mask) == 0) {
            applies_ = true;
            return;
        }
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // Only the effective set is lowered. The permitted set keeps both bits, and that is what
        // allows the destructor to raise them again.
        lowered[0].effective &= ~mask;
        // lowered_ is set only when the change took effect, so the destructor restores nothing
        // that was not taken away.
        applies_ = lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    // Must run on the thread that built the object, since capabilities belong to a thread and not
    // to the process.
    ~FilePermissionsApply() {
        if (lowered_) syscall(SYS_capset, &header_, saved_);
    }
    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

    bool applies() const { return applies_; }

  private:
    // The pid 0 stands for the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool applies_ = false;
    bool lowered_ = false;
};

// Another process that holds the database under an exclusive lock, readers shut out too,
// until `hold` has passed or release() is called.
class LockHolder {
  public:
    // Returns only once the child has the lock or has failed, so held() is final from then on. Two
    // pipes join the processes: `ready` carries one byte from the child when the lock is taken,
    // and closing `quit` tells the child to let go.
    LockHolder(const fs::path& db, std::chrono::milliseconds hold) {
        int ready[2], quit[2];
        if (pipe(ready) != 0 || pipe(quit) != 0) return;
        // The child leaves through _exit in every branch, so it never runs the test's destructors
        // or goes on with the tests. If fork fails, the parent code below reads end of file at
        // once and held_ stays false.
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // The child's own copy of the write end must go, or the pipe would stay open after the
            // parent closes its end and select would not wake early.
            close(quit[1]);
            sqlite3* conn = nullptr;
            // In write-ahead log mode BEGIN EXCLUSIVE alone still lets readers in; the locking
            // mode is what shuts them out. The insert needs the settings table, so the database
            // must have been created by a store before.
            if (sqlite3_open(db.c_str(), &conn) != SQLITE_OK ||
                sqlite3_exec(conn,
                             "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                             "INSERT OR REPLACE INTO settings VALUES('lock holder', 1);",
                             nullptr, nullptr, nullptr) != SQLITE_OK)
                _exit(3);
            // Sent only after the insert went through. A child that exits earlier closes the pipe
            // without a byte, which the parent reads as "not held".
            char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(4);
            // Splits the milliseconds into seconds and microseconds: 300 becomes 0 s and 300000
            // µs, 60000 becomes 60 s and 0 µs.
            struct timeval tv {
                static_cast<time_t>(hold.count() / 1000),
                    static_cast<suseconds_t>(hold.count() % 1000 * 1000)
            };
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(quit[0], &fds);
            // Wakes on whichever comes first, the end of the time or the parent closing its end,
            // since end of file counts as readable.
            select(quit[0] + 1, &fds, nullptr, nullptr, &tv);
            // Rolled back: the holder changes nothing in the end.
            sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(conn);
            _exit(0);
        }
        // Without this the parent would hold the pipe open itself, and the read below would block
        // for good if the child died before writing.
        close(ready[1]);
        close(quit[0]);
        quit_ = quit[1];
        char c = 0;
        held_ = read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool held() const { return held_; }
    // Closing the pipe is the signal, and waiting for the child ensures that the lock is gone on
    // return. Both members go back to -1, so the destructor may call this again after an explicit
    // release, or after a constructor that gave up early.
    void release() {
        if (quit_ >= 0) close(quit_);
        quit_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int quit_ = -1;
    bool held_ = false;
};

// A profile of small values and one saved game long enough to reach past the first pages.
std::vector<SqliteSettingsStore::Row> profileRows() {
    std::vector<SqliteSettingsStore::Row> rows;
    for (int i = 0; i < 30; ++i) rows.emplace_back(key("counter", i), i * 7);
    rows.emplace_back("currentSkin", std::string("Ocean"));
    rows.emplace_back("highscoreClassic", std::string("123456"));
    return rows;
}
const std::string kLongKey = "gameDataClassic";
// Longer than one page of 4096 bytes, so the value spills onto further pages. This is what a cut
// to 8192 bytes loses while the small rows stay.
const std::string kLongValue(6000, 'g');

}  // namespace

TEST(SqliteSettingsStore, ValuesOfBothKindsSurviveReopen) {
    testing_support::TempWorld world;
    // The "nul" text is given its length, because a plain literal would end at the "a". Together
    // with the empty key and the empty text it catches a store that takes a length or an absence
    // from the characters themselves.
    const std::vector<std::pair<std::string, SettingValue>> cases = {
        {"diamond", 120},
        {"min", INT_MIN},
        {"max", INT_MAX},
        {"empty", std::string()},
        {"spaces in key", std::string("two words")},
        {"", std::string("empty key")},
        {"utf8", std::string("Kätzchen \xF0\x9F\x90\xB1")},
        {"nul", std::string("a\0b", 3)},
        {"digits", std::string("42")},  // a text of digits stays a text
    };
    {
        // Closed at the end of the block, so the values compared below come from the file and not
        // from this store.
        auto store = SqliteSettingsStore::open(dbIn(world.folder()));
        for (const auto& [key, value] : cases) ASSERT_TRUE(store->set(key, value)) << key;
    }
    auto store = SqliteSettingsStore::open(dbIn(world.folder()));
    for (const auto& [key, value] : cases) {
        auto got = store->find(key);
        ASSERT_TRUE(got.has_value()) << key;
        EXPECT_EQ(*got, value) << key;
    }
    // The typed getters answer the fallback when the stored kind differs, and do not convert:
    // "digits" holds the text "42", yet getInt gives -7.
    EXPECT_EQ(store->getInt("digits", -7), -7) << "a text is not read as an integer";
    EXPECT_EQ(store->getText("diamond", "none"), "none") << "an integer is not read as a text";
    EXPECT_FALSE(store->find("absent").has_value());
}

TEST(SqliteSettingsStore, ReplaceAndRemove) {
    testing_support::TempWorld world;
    auto store = SqliteSettingsStore::open(dbIn(world.folder()));
    ASSERT_TRUE(store->setInt("k", 1));
    // Replaces the kind together with the value, so the getInt two lines on falls back to 5 rather
    // than finding the old 1.
    ASSERT_TRUE(store->setText("k", "now a text"));
    EXPECT_EQ(store->getText("k", ""), "now a text");
    EXPECT_EQ(store->getInt("k", 5), 5);
    ASSERT_TRUE(store->remove("k"));
    EXPECT_FALSE(store->hasKey("k"));
    // Removing a key that is not there counts as success.
    EXPECT_TRUE(store->remove("never there"));
    store.reset();
    EXPECT_FALSE(SqliteSettingsStore::open(dbIn(world.folder()))->hasKey("k"));
}

// Different kinds of damage: each must end in one log line, the file moved aside under a
// dated name, and a working empty store.
TEST(SqliteSettingsStore, DamagedDatabaseIsMovedAsideAndStartsFresh) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each gets only
        // the path and must close its own store before it touches the bytes.
        void (*damage)(const fs::path& db);
    };
    const Case cases[] = {
        {"not a database at all",
         [](const fs::path& db) {
             std::ofstream(db, std::ios::binary) << std::string(10000, '\x5a');
         }},
        {"pages overwritten",
         [](const fs::path& db) {
             {
                 auto store = SqliteSettingsStore::open(db);
                 // 2000 rows of 40 characters come to well over the 16384 bytes that the
                 // overwriting below reaches, so it lands inside the table and not past the end.
                 for (int i = 0; i < 2000; ++i) store->setText(key("key", i), std::string(40, 'v'));
             }
             std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
             // Starting at 4096 leaves the first page whole, so the file still looks like a
             // database and the damage shows only when the table is read. The three pages written
             // are the second to the fourth.
             f.seekp(4096);  // the table's root page and after
             f << std::string(3 * 4096, '\xab');
         }},
        {"header cut off",
         [](const fs::path& db) {
             {
                 auto store = SqliteSettingsStore::open(db);
                 store->setInt("x", 1);
             }
             // The SQLite header alone takes 100 bytes, so 50 cut it in half.
             fs::resize_file(db, 50);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempWorld world;
        fs::path db = dbIn(world.folder());
        c.damage(db);
        // Starts after the damage is done, so that lines from the stores used to make the file do
        // not count.
        engine::LogCapture log;
        auto store = SqliteSettingsStore::open(db);
        EXPECT_FALSE(store->inMemory());
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("moved aside"));
        EXPECT_EQ(damagedCopies(world.folder()).size(), 1u);
        // Only the cut-off case ever stored "x"; there this shows that the store really began
        // empty.
        EXPECT_FALSE(store->hasKey("x"));
        ASSERT_TRUE(store->setInt("after", 3));
        store.reset();
        // Read through a new store, which shows that the replacement is a file on disk and not a
        // store in memory.
        EXPECT_EQ(SqliteSettingsStore::open(db)->getInt("after", 0), 3);
    }
}

// Faults that are not damage leave the file as it is; only damage moves it aside, and then
// every row that can still be read goes into the fresh database.
TEST(SqliteSettingsStore, DatabaseConditions) {
    using std::chrono::milliseconds;
    // How much of the profile is there: everything, the small rows without the long value, or none
    // of it.
    enum class Shows { All, SmallOnly, Nothing };
    struct Case {
        const char* name;
        // Puts the condition in place; answers why it cannot be made here, or empty.
        std::function<std::string(const fs::path& db, std::unique_ptr<LockHolder>& lock)> make;
        // Undoes the condition after the store is closed, so the file can be judged with nothing
        // in the way. It does nothing where the condition ends by itself or where the first open
        // has already dealt with it.
        std::function<void(const fs::path& db)> lift;
        bool permissions;  // the condition is a permission bit
        // Set against how long the lock is held: 5000 ms outlasts a hold of 300 ms, so the open
        // succeeds late, while 200 ms runs out long before 60000 ms.
        milliseconds busyWait;
        // True where changes cannot be saved. The store may still show the old values, as with the
        // read-only file: it reads them and keeps new ones to itself.
        bool inMemory;
        size_t movedAside;
        const char* logs;  // a part of the one log line; empty for none
        Shows shows;       // what the opened store holds
        Shows fileKeeps;   // what the file holds once the condition is lifted
    };
    auto noop = [](const fs::path&) {};
    const Case cases[] = {
        {"locked for a moment",
         [](const fs::path& db, std::unique_ptr<LockHolder>& lock) {
             lock = std::make_unique<LockHolder>(db, milliseconds(300));
             return lock->held() ? std::string() : std::string("no lock taken");
         },
         noop, false, milliseconds(5000), false, 0, "", Shows::All, Shows::All},
        {"locked throughout",
         [](const fs::path& db, std::unique_ptr<LockHolder>& lock) {
             lock = std::make_unique<LockHolder>(db, milliseconds(60000));
             return lock->held() ? std::string() : std::string("no lock taken");
         },
         noop, false, milliseconds(200), true, 0, "cannot be saved", Shows::Nothing, Shows::All},
        {"unreadable file",
         [](const fs::path& db, std::unique_ptr<LockHolder>&) {
             fs::permissions(db, fs::perms::none);
             return std::string();
         },
         [](const fs::path& db) {
             fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
         },
         true, milliseconds(200), true, 0, "cannot be saved", Shows::Nothing, Shows::All},
        {"read-only file",
         [](const fs::path& db, std::unique_ptr<LockHolder>&) {
             // Reading still works here, unlike in the case above, so the store shows every row
             // although it cannot save.
             fs::permissions(db, fs::perms::owner_read);
             return std::string();
         },
         [](const fs::path& db) {
             fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
         },
         true, milliseconds(200), true, 0, "cannot be saved", Shows::All, Shows::All},
        {"read-only data folder",
         [](const fs::path& db, std::unique_ptr<LockHolder>&) {
             // The file itself stays writable, but SQLite cannot create its log beside it in a
             // folder without write permission.
             fs::permissions(db.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
             return std::string();
         },
         [](const fs::path& db) { fs::permissions(db.parent_path(), fs::perms::owner_all); }, true,
         milliseconds(200), true, 0, "cannot be saved", Shows::All, Shows::All},
        {"truncated to 8 KB",
         [](const fs::path& db, std::unique_ptr<LockHolder>&) {
             // If the profile were this small the cut would remove nothing and the case would
             // prove nothing, so it gives a reason, which fails the test.
             if (fs::file_size(db) <= 8192) return std::string("the profile fits in 8 KB");
             // Keeps the first two pages: enough for the small rows, not for the pages the long
             // value runs on to.
             fs::resize_file(db, 8192);
             return std::string();
         },
         noop, false, milliseconds(200), false, 1, "moved aside", Shows::SmallOnly,
         Shows::SmallOnly},
        {"zero bytes",
         [](const fs::path& db, std::unique_ptr<LockHolder>&) {
             // An empty file holds nothing worth keeping, so it is used in place: one log line, no
             // copy moved aside, and writes are saved.
             fs::resize_file(db, 0);
             return std::string();
         },
         noop, false, milliseconds(200), false, 0, "empty", Shows::Nothing, Shows::Nothing},
        // SQLite itself would take this for an empty database, and say nothing.
        {"one byte",
         [](const fs::path& db, std::unique_ptr<LockHolder>&) {
             fs::resize_file(db, 1);
             return std::string();
         },
         noop, false, milliseconds(200), false, 1, "moved aside", Shows::Nothing, Shows::Nothing},
        {"not a database",
         [](const fs::path& db, std::unique_ptr<LockHolder>&) {
             // Opening for output truncates first, so none of the old rows remain beneath the
             // filler for a rescue to find.
             std::ofstream(db, std::ios::binary) << std::string(20000, '\x5a');
             return std::string();
         },
         noop, false, milliseconds(200), false, 1, "moved aside", Shows::Nothing, Shows::Nothing},
    };
    auto expectHolds = [](SqliteSettingsStore& store, Shows what) {
        for (const auto& [k, v] : profileRows()) {
            if (what == Shows::Nothing)
                EXPECT_FALSE(store.hasKey(k)) << k;
            else
                EXPECT_EQ(store.find(k), std::optional<SettingValue>(v)) << k;
        }
        if (what == Shows::All)
            EXPECT_EQ(store.getText(kLongKey, ""), kLongValue);
        else
            EXPECT_FALSE(store.hasKey(kLongKey));
        // The lock holder rolls its insert back, so its row must not show up in any case, neither
        // in the store nor in the file.
        EXPECT_FALSE(store.hasKey("lock holder"));
    };
    // Names are collected instead of skipping at once, so that the cases that need no permission
    // bits still run.
    std::vector<std::string> notRun;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempWorld world;
        const fs::path db = dbIn(world.folder());
        {
            auto store = SqliteSettingsStore::open(db);
            for (const auto& [k, v] : profileRows()) ASSERT_TRUE(store->set(k, v));
            ASSERT_TRUE(store->setText(kLongKey, kLongValue));
        }
        // Taken after the block has closed the store, because closing moves the log into the main
        // file and so changes its time.
        const auto before = fs::last_write_time(db);
        std::unique_ptr<LockHolder> lock;
        {
            // Lives inside the block, so the capabilities come back at its end, after lift() and
            // also on the `continue`. The checks below the block run with full rights again.
            std::optional<FilePermissionsApply> permissions;
            if (c.permissions) {
                // Built in place, as the type cannot be copied or moved. It must come before
                // make() and open(), or root would go straight through the permission bits.
                permissions.emplace();
                if (!permissions->applies()) {
                    notRun.push_back(c.name);
                    continue;
                }
            }
            std::string cannot = c.make(db, lock);
            // A reason here is a failure, not a skip: only permission cases may be left out.
            ASSERT_EQ(cannot, "");
            engine::LogCapture log;
            auto store = SqliteSettingsStore::open(db, c.busyWait);
            EXPECT_EQ(store->inMemory(), c.inMemory);
            if (*c.logs) {
                ASSERT_EQ(log.lines().size(), 1u);
                EXPECT_TRUE(log.contains(c.logs)) << log.lines().front();
            } else {
                EXPECT_TRUE(log.lines().empty()) << log.lines().front();
            }
            expectHolds(*store, c.shows);
            // Succeeds in every case, also when the store has nowhere to save. The value is then
            // kept in memory, and the check at the end of the loop expects it to be missing from
            // the file.
            ASSERT_TRUE(store->setInt("after", 3));
            EXPECT_EQ(store->getInt("after", 0), 3);
            // The store is closed before the lock is released and the condition lifted, so it gets
            // no chance to write once the way is free.
            store.reset();
            if (lock) lock->release();
            c.lift(db);
        }
        EXPECT_EQ(damagedCopies(world.folder()).size(), c.movedAside);
        // With the time unchanged, neither the open nor the write to "after" has touched the file.
        if (c.inMemory) {
            EXPECT_EQ(fs::last_write_time(db), before) << "the file was written";
        }
        engine::LogCapture log;
        // This open must be silent: either the condition is gone or the first open has already
        // repaired the file, and a repair that had to be made twice would log again.
        auto store = SqliteSettingsStore::open(db);
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        expectHolds(*store, c.fileKeeps);
        // A store in memory has lost the 3 on closing, so the fallback 0 comes back; the others
        // wrote it to the file.
        EXPECT_EQ(store->getInt("after", 0), c.inMemory ? 0 : 3);
    }
    // Reached only after every other case has been checked, so the skip hides no case that could
    // run.
    if (!notRun.empty()) {
        std::string names;
        for (const auto& n : notRun) names += " '" + n + "'";
        GTEST_SKIP() << "file permissions cannot be made to apply to this process, so these "
                        "cases did not run:"
                     << names;
    }
}

TEST(SqliteSettingsStore, UnusableFolderKeepsSettingsInMemory) {
    testing_support::TempWorld world;
    // An ordinary file stands where the folder should be. No path can exist beneath it, not even
    // for root, so no capabilities need lowering here.
    fs::path notAFolder = world.folder() / "file";
    std::ofstream(notAFolder) << "x";
    engine::LogCapture log;
    auto store = SqliteSettingsStore::open(notAFolder / SqliteSettingsStore::kFileName);
    EXPECT_TRUE(store->inMemory());
    EXPECT_TRUE(log.contains("in memory"));
    ASSERT_TRUE(store->setInt("k", 9));
    EXPECT_EQ(store->getInt("k", 0), 9);
}

TEST(SqliteSettingsStore, CurrentWorldOpensStoreInItsDataFolder) {
    testing_support::TempWorld world;
    ASSERT_TRUE(platform::settings().setInt("k", 4));
    EXPECT_TRUE(fs::exists(dbIn(world.folder())));
    // With no store set, the next settings() call has to come up with one again, and the 4 must
    // reach it through the file.
    platform::useSettings(nullptr);
    EXPECT_EQ(platform::settings().getInt("k", 0), 4);
}

// A child writes settings without pause and reports each write that returned through a pipe;
// it is killed at a random moment. Every reported write must be in the database afterwards.
TEST(SqliteSettingsStore, KilledWriterKeepsEveryCompletedWrite) {
    testing_support::TempWorld world;
    const fs::path db = dbIn(world.folder());
    // A fixed seed gives the same delays in each run, though where a kill lands still depends on
    // how the child is scheduled.
    std::mt19937 rng(20240611);
    // Kept across the rounds, so each reopening also checks that later kills and recoveries have
    // not cost earlier rows.
    std::vector<std::pair<int, int>> confirmed;  // (round, index)
    for (int round = 0; round < 8; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            // Opened after the fork, since an SQLite connection must not be carried into a child.
            // The parent's store from the round before is closed by then.
            auto store = SqliteSettingsStore::open(db);
            for (int i = 0;; ++i) {
                std::string k = key("r", round, i);
                // Odd numbers are written as texts and even ones as integers: in round 2, 5 makes
                // "r2_5" the text "5" and 6 makes "r2_6" the integer 6. The check below repeats
                // this rule and has to change with it.
                bool ok = i % 2 ? store->setText(k, std::to_string(i)) : store->setInt(k, i);
                ok = ok && store->setInt(key("last", round), i);
                if (!ok) _exit(3);
                // Reported only after both writes returned, so the pipe never claims an unfinished
                // one. Four bytes go into a pipe in one piece, so a kill cannot leave half a
                // number.
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
            }
        }
        // The reading loop below ends at end of file, which never comes while the parent still
        // holds a write end itself.
        close(fds[1]);
        // Early kills land inside opening and table creation; later ones inside writes.
        usleep(std::uniform_int_distribution<int>(0, 40000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // An exit by itself means that a setting or a report failed (3 or 4), and the round would
        // then test no kill at all.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
        // The pipe keeps its bytes after the writer is gone, so the reports can wait until the
        // child is dead.
        int i = 0;
        while (read(fds[0], &i, sizeof i) == sizeof i) confirmed.emplace_back(round, i);
        close(fds[0]);

        engine::LogCapture log;
        auto store = SqliteSettingsStore::open(db);
        // A kill is not damage: the open must recover without a line in the log and without moving
        // the file aside.
        ASSERT_TRUE(log.lines().empty()) << log.lines().front();
        for (const auto& [r, n] : confirmed) {
            std::string k = key("r", r, n);
            SettingValue want = n % 2 ? SettingValue(std::to_string(n)) : SettingValue(n);
            ASSERT_EQ(store->find(k), std::optional<SettingValue>(want)) << k;
        }
        int last = -1;
        for (const auto& [r, n] : confirmed)
            if (r == round) last = n;
        // May be greater than the last report: if 17 was reported and the child died after writing
        // 18 but before reporting it, the file holds 18.
        EXPECT_GE(store->getInt(key("last", round), -1), last);
    }
    // Guards against a run in which every kill came before the first report, where the loops above
    // would have compared nothing.
    EXPECT_GT(confirmed.size(), 0u);
}

namespace {

/// A second connection to the database, as another process would hold it.
class OtherConnection {
  public:
    // Opened without the create flag, so the store must have made the file first.
    explicit OtherConnection(const fs::path& db) {
        sqlite3_open_v2(db.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherConnection() { sqlite3_close_v2(db_); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == 0; }
    /// What the file holds under `key` for a reader now; nothing when absent.
    std::optional<std::string> value(const std::string& key) {
        sqlite3_stmt* q = nullptr;
        std::optional<std::string> out;
        sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key=?1", -1, &q, nullptr);
        // Bound as a text of its own, so the statement does not depend on how long the caller
        // keeps `key`.
        sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // SQLite hands an integer over as text here, so a stored 500 compares as "500". The
        // characters are copied into `out` before the statement that owns them is finalized.
        if (sqlite3_step(q) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        // Also ends the read. A statement left open would hold on to its snapshot, and later calls
        // would miss commits made since.
        sqlite3_finalize(q);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace

// Both stores: a scope inside another joins it, a body that throws takes back only what it
// wrote, and on disk the file ends as the memory does.
TEST(SettingsTransaction, NestedScopesAndThrowingBodies) {
    testing_support::TempWorld world;
    const fs::path db = dbIn(world.folder());
    // Holds functions rather than stores, so that each store is made only when its turn comes.
    const std::vector<
        std::pair<const char*, std::function<std::shared_ptr<platform::ISettingsStore>()>>>
        stores = {
            {"memory", [] { return std::make_shared<platform::MemorySettingsStore>(); }},
            {"sqlite", [&] { return SqliteSettingsStore::open(db); }},
        };
    for (const auto& [name, make] : stores) {
        SCOPED_TRACE(name);
        auto store = make();
        ASSERT_TRUE(store->setInt("diamond", 500));
        ASSERT_TRUE(store->setInt("gone", 1));
        // The outer body sets "diamond" to 200. The inner one writes 100 and then 50 before it
        // throws, and must fall back to 200: not to 100, its own first write, nor to 500, the
        // value before the outer scope.
        store->transaction([&] {
            store->setInt("diamond", 200);
            store->transaction([&] { store->setInt("skin", 1); });
            EXPECT_EQ(store->getInt("skin", 0), 1) << "a joined scope's write is seen at once";
            // Caught within the outer body, so the outer scope never sees the exception and still
            // commits its own writes.
            try {
                store->transaction([&] {
                    store->setInt("diamond", 100);
                    store->setInt("diamond", 50);
                    store->remove("gone");
                    store->setInt("inner", 1);
                    throw std::runtime_error("refused");
                });
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(store->getInt("diamond", 0), 200);
            EXPECT_EQ(store->getInt("gone", 0), 1);
            EXPECT_FALSE(store->hasKey("inner"));
        });
        // Here the exception leaves the outermost scope: both changes are taken back, and the
        // caller still receives it.
        EXPECT_THROW(store->transaction([&] {
            store->setInt("diamond", 0);
            store->remove("skin");
            throw std::runtime_error("refused");
        }),
                     std::runtime_error);
        const std::vector<std::pair<std::string, std::optional<SettingValue>>> want = {
            {"diamond", 200}, {"skin", 1}, {"gone", 1}, {"inner", std::nullopt}};
        for (const auto& [k, v] : want) EXPECT_EQ(store->find(k), v) << k;
        if (std::string(name) == "sqlite") {
            // Closed first, so that the values compared next were read from the file.
            store.reset();
            auto reopened = SqliteSettingsStore::open(db);
            for (const auto& [k, v] : want) EXPECT_EQ(reopened->find(k), v) << k << " in the file";
        }
    }
}

// A scope's writes are not in the file one by one: a reader sees none of them while the body
// runs, and all of them once it returns.
TEST(SettingsTransaction, ReachesTheFileAsOneCommit) {
    testing_support::TempWorld world;
    const fs::path db = dbIn(world.folder());
    auto store = SqliteSettingsStore::open(db);
    ASSERT_TRUE(store->setInt("diamond", 500));
    // Opened after the first write, when the file and its table are there to be read.
    OtherConnection reader(db);
    store->transaction([&] {
        store->setInt("diamond", 200);
        store->setInt("unlockedSkinSea", 1);
        store->setInt("skinsUnlocked", 1);
        // The separate connection sees committed data only, so it still finds 500 although the
        // store has already written 200.
        EXPECT_EQ(reader.value("diamond"), "500");
        EXPECT_EQ(reader.value("unlockedSkinSea"), std::nullopt);
    });
    EXPECT_EQ(reader.value("diamond"), "200");
    EXPECT_EQ(reader.value("unlockedSkinSea"), "1");
    EXPECT_EQ(reader.value("skinsUnlocked"), "1");
}

// Another process holds the write lock: the writes are not waited for, reads see them, and
// they reach the file, together, once the lock is gone.
TEST(SqliteSettingsStore, WritesUnderAnotherLockWaitInMemory) {
    testing_support::TempWorld world;
    const fs::path db = dbIn(world.folder());
    auto store = SqliteSettingsStore::open(db);
    ASSERT_TRUE(store->setInt("diamond", 500));
    // Two connections, because the holder would see its own uncommitted row, while the reader
    // shows what has really been committed.
    OtherConnection holder(db), reader(db);
    // In write-ahead log mode this shuts out writers but not readers, which lets `reader` look at
    // the file while the lock is held.
    ASSERT_TRUE(holder.exec("BEGIN EXCLUSIVE; INSERT OR REPLACE INTO settings VALUES('x', 1)"));
    engine::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    store->transaction([&] {
        store->setInt("diamond", 200);
        store->setInt("unlockedSkinSea", 1);
    });
    store->setInt("mute", 1);
    // The time covers the transaction and the single write after it, so neither may sit out a busy
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200))
        << "the lock was waited for";
    EXPECT_EQ(store->getInt("diamond", 0), 200);
    EXPECT_EQ(store->getInt("unlockedSkinSea", 0), 1);
    // One for each key written under the lock: "diamond", "unlockedSkinSea" and "mute".
    EXPECT_EQ(store->pendingWrites(), 3u);
    EXPECT_EQ(log.lines().size(), 1u) << "one line for the lock, not one per write";
    // A retry under the lock must neither lose the waiting writes nor let part of them through, so
    // the file still says 500.
    store->retryPending();
    EXPECT_EQ(reader.value("diamond"), "500");

    ASSERT_TRUE(holder.exec("ROLLBACK"));
    // Retries until the writes are through, but for no more than five seconds, so a failure ends
    // in the checks below rather than in a loop without end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (store->pendingWrites() > 0 && std::chrono::steady_clock::now() < until) {
        store->retryPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(store->pendingWrites(), 0u);
    EXPECT_EQ(reader.value("diamond"), "200");
    EXPECT_EQ(reader.value("unlockedSkinSea"), "1");
    EXPECT_EQ(reader.value("mute"), "1");
    EXPECT_TRUE(log.contains("can be written again"));
}

// The table's root page zeroed: SQLite reaches no row, yet every row on the pages under the
// root comes back, the newest committed version of each, and nothing deleted or older.
TEST(SqliteSettingsStore, ZeroedRootPageLosesOnlyTheRowsOnIt) {
    struct Case {
        const char* name;
        bool newestInLog;  // the last writes are still in the write-ahead log, as after a kill
    } const cases[] = {{"all in the file", false}, {"newest writes in the log", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempWorld world;
        // Built in one folder and copied to another, so the copy can be taken while a store is
        // still open and its log not yet folded in.
        const fs::path made = world.folder() / "made", db = dbIn(world.folder());
        fs::create_directories(made);
        std::map<std::string, SettingValue> want;
        {
            auto store = SqliteSettingsStore::open(dbIn(made));
            for (int i = 0; i < 400; ++i) {
                // Every third row is an integer and the others are texts: "k3" holds 3, "k4" holds
                // "value-4" and 40 letters.
                SettingValue v =
                    i % 3 ? SettingValue(key("value-", i) + std::string(40, 'v')) : SettingValue(i);
                store->set(key("k", i), v);
                want[key("k", i)] = v;
            }
            store->setText(kLongKey, kLongValue);
            want[kLongKey] = kLongValue;
            // Deleted rows leave free pages and free space behind; they must stay deleted.
            for (int i = 0; i < 300; ++i) store->setText(key("temp", i), std::string(60, 't'));
            for (int i = 0; i < 300; ++i) store->remove(key("temp", i));
        }
        std::shared_ptr<SqliteSettingsStore> open;
        if (c.newestInLog) {
            // Stays open until the files are copied. Closing the last connection would move the
            // log into the main file and leave nothing for this case to test.
            open = SqliteSettingsStore::open(dbIn(made));
            // Touches 1, 4, 7 and so on up to 22, eight rows that are all texts, since none of the
            // numbers divides by three.
            for (int i = 1; i < 24; i += 3) {
                // As long as before, so that no page splits and the root stays as it was.
                SettingValue v = key("VALUE-", i) + std::string(40, 'v');
                open->set(key("k", i), v);
                want[key("k", i)] = v;
            }
        }
        // The log is there only in the second case, hence the check. The shared-memory file is
        // left behind because SQLite rebuilds it from the log.
        for (const char* suffix : {"", "-wal"})
            if (fs::exists(dbIn(made).string() + suffix))
                fs::copy_file(dbIn(made).string() + suffix, db.string() + suffix);
        open.reset();

        // Both numbers are asked of SQLite before the damage, while it can still read the table.
        int root = 0, pages = 0;
        {
            sqlite3* conn = nullptr;
            sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(conn, "SELECT rootpage FROM sqlite_schema WHERE name='settings'", -1,
                               &q, nullptr);
            if (sqlite3_step(q) == SQLITE_ROW) root = sqlite3_column_int(q, 0);
            sqlite3_finalize(q);
            sqlite3_prepare_v2(conn, "PRAGMA page_count", -1, &q, nullptr);
            if (sqlite3_step(q) == SQLITE_ROW) pages = sqlite3_column_int(q, 0);
            sqlite3_finalize(q);
            sqlite3_close_v2(conn);
        }
        // Page 1 holds the file header and the schema; zeroing that would be another kind of
        // damage than the one tested here.
        ASSERT_GT(root, 1);
        // Ensures that the tree has pages under its root, without which no row could come back.
        ASSERT_GT(pages, 10);
        // A root page of the log would stand in for the zeroed one: the writes above touch
        // leaves only, none of the root's own rows.
        std::ifstream log(db.string() + "-wal", std::ios::binary);
        std::string frames((std::istreambuf_iterator<char>(log)), {});
        // A log starts with a 32-byte header, then come frames of a 24-byte header and one page,
        // so the second frame begins at 32 + 4120 = 4152. With no log the string is empty and the
        // loop does not run.
        for (size_t at = 32; at + 24 + 4096 <= frames.size(); at += 24 + 4096) {
            const auto* f = reinterpret_cast<const unsigned char*>(frames.data() + at);
            // The first four bytes of a frame are its page number, highest byte first.
            ASSERT_NE((f[0] << 24 | f[1] << 16 | f[2] << 8 | f[3]), root);
        }
        {
            std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
            // Pages count from 1, so root page 2 starts at byte 4096.
            f.seekp(std::streamoff(root - 1) * 4096);
            f << std::string(4096, '\0');
        }

        engine::LogCapture logged;
        auto store = SqliteSettingsStore::open(db);
        ASSERT_EQ(logged.lines().size(), 1u);
        EXPECT_TRUE(logged.contains("moved aside")) << logged.lines().front();
        EXPECT_EQ(damagedCopies(world.folder()).size(), 1u);
        size_t back = 0;
        for (const auto& [k, v] : want) {
            auto got = store->find(k);
            // A missing row is no failure by itself, as it may have been on the root; the count
            // below limits how many may be gone. A row that did come back must be the newest
            // version.
            if (!got) continue;
            ++back;
            EXPECT_EQ(*got, v) << k;
        }
        for (int i = 0; i < 300; ++i) EXPECT_FALSE(store->hasKey(key("temp", i))) << i;
        // The root held one row between each two of its children, at most.
        EXPECT_GE(back, want.size() - static_cast<size_t>(pages)) << back << " of " << want.size();
        store.reset();
        // "k0" holds the integer 0, so the fallback -1 tells a lost row from a stored zero. The
        // second open shows that the rescued rows were saved.
        EXPECT_EQ(SqliteSettingsStore::open(db)->getInt("k0", -1), want.count("k0") ? 0 : -1);
    }
}

// Whatever the damage, opening ends in a store that works: the page reader meets every kind
// of nonsense here (run it under AddressSanitizer).
TEST(SqliteSettingsStore, RandomlyDamagedFilesStillOpen) {
    testing_support::TempWorld world;
    const fs::path made = world.folder() / "made";
    fs::create_directories(made);
    {
        auto store = SqliteSettingsStore::open(dbIn(made));
        for (const auto& [k, v] : profileRows()) store->set(k, v);
        for (int i = 0; i < 200; ++i) store->setText(key("k", i), std::string(30, 'v'));
        store->setText(kLongKey, kLongValue);
    }
    // The fixed seed repeats the same damage, so a round that fails can be run again; the trace
    // names the round.
    std::mt19937 rng(7);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from an undamaged copy in its own folder, so the damage does not add
        // up.
        const fs::path dir = world.folder() / key("round", round);
        fs::create_directories(dir);
        fs::copy_file(dbIn(made), dbIn(dir));
        {
            std::fstream f(dbIn(dir), std::ios::binary | std::ios::in | std::ios::out);
            const auto size = static_cast<int>(fs::file_size(dbIn(dir)));
            // One to six hits in turn: round 0 gets one, round 5 six, and round 6 one again.
            for (int hit = 0; hit < 1 + round % 6; ++hit) {
                // Any byte can be hit, the header included. Noise that starts near the end runs
                // past it and makes the file longer.
                f.seekp(std::uniform_int_distribution<int>(0, size - 1)(rng));
                std::string noise(std::uniform_int_distribution<int>(1, 300)(rng), '\0');
                for (char& c : noise) c = static_cast<char>(rng());
                f << noise;
            }
        }
        engine::LogCapture log;
        auto store = SqliteSettingsStore::open(dbIn(dir));
        // Neither the old values nor the log are checked, because a hit may destroy much or fall
        // on unused bytes. What must hold in every round is that the store opens and takes a
        // value.
        ASSERT_TRUE(store->setInt("after", round));
        EXPECT_EQ(store->getInt("after", -1), round);
    }
}
