#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <random>

#include "engine/Log.h"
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
    if (b >= 0) {
        k += '_';
        k += std::to_string(b);
    }
    return k;
}

fs::path dbIn(const fs::path& folder) {
    return folder / SqliteSettingsStore::kFileName;
}

std::vector<fs::path> damagedCopies(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with("settings.db.damaged-"))
            out.push_back(e.path());
    return out;
}

}  // namespace

TEST(SqliteSettingsStore, ValuesOfBothKindsSurviveReopen) {
    testing_support::TempWorld world;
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
        auto store = SqliteSettingsStore::open(dbIn(world.folder()));
        for (const auto& [key, value] : cases) ASSERT_TRUE(store->set(key, value)) << key;
    }
    auto store = SqliteSettingsStore::open(dbIn(world.folder()));
    for (const auto& [key, value] : cases) {
        auto got = store->find(key);
        ASSERT_TRUE(got.has_value()) << key;
        EXPECT_EQ(*got, value) << key;
    }
    EXPECT_EQ(store->getInt("digits", -7), -7) << "a text is not read as an integer";
    EXPECT_EQ(store->getText("diamond", "none"), "none") << "an integer is not read as a text";
    EXPECT_FALSE(store->find("absent").has_value());
}

TEST(SqliteSettingsStore, ReplaceAndRemove) {
    testing_support::TempWorld world;
    auto store = SqliteSettingsStore::open(dbIn(world.folder()));
    ASSERT_TRUE(store->setInt("k", 1));
    ASSERT_TRUE(store->setText("k", "now a text"));
    EXPECT_EQ(store->getText("k", ""), "now a text");
    EXPECT_EQ(store->getInt("k", 5), 5);
    ASSERT_TRUE(store->remove("k"));
    EXPECT_FALSE(store->hasKey("k"));
    EXPECT_TRUE(store->remove("never there"));
    store.reset();
    EXPECT_FALSE(SqliteSettingsStore::open(dbIn(world.folder()))->hasKey("k"));
}

// Different kinds of damage: each must end in one log line, the file moved aside under a
// dated name, and a working empty store.
TEST(SqliteSettingsStore, DamagedDatabaseIsMovedAsideAndStartsFresh) {
    struct Case {
        const char* name;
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
                 for (int i = 0; i < 2000; ++i) store->setText(key("key", i), std::string(40, 'v'));
             }
             std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(4096);  // the table's root page and after
             f << std::string(3 * 4096, '\xab');
         }},
        {"header cut off",
         [](const fs::path& db) {
             {
                 auto store = SqliteSettingsStore::open(db);
                 store->setInt("x", 1);
             }
             fs::resize_file(db, 50);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempWorld world;
        fs::path db = dbIn(world.folder());
        c.damage(db);
        engine::LogCapture log;
        auto store = SqliteSettingsStore::open(db);
        EXPECT_FALSE(store->inMemory());
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("moved aside"));
        EXPECT_EQ(damagedCopies(world.folder()).size(), 1u);
        EXPECT_FALSE(store->hasKey("x"));
        ASSERT_TRUE(store->setInt("after", 3));
        store.reset();
        EXPECT_EQ(SqliteSettingsStore::open(db)->getInt("after", 0), 3);
    }
}

TEST(SqliteSettingsStore, UnusableFolderKeepsSettingsInMemory) {
    testing_support::TempWorld world;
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
    platform::useSettings(nullptr);
    EXPECT_EQ(platform::settings().getInt("k", 0), 4);
}

// A child writes settings without pause and reports each write that returned through a pipe;
// it is killed at a random moment. Every reported write must be in the database afterwards.
TEST(SqliteSettingsStore, KilledWriterKeepsEveryCompletedWrite) {
    testing_support::TempWorld world;
    const fs::path db = dbIn(world.folder());
    std::mt19937 rng(20240611);
    std::vector<std::pair<int, int>> confirmed;  // (round, index)
    for (int round = 0; round < 8; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            auto store = SqliteSettingsStore::open(db);
            for (int i = 0;; ++i) {
                std::string k = key("r", round, i);
                bool ok = i % 2 ? store->setText(k, std::to_string(i)) : store->setInt(k, i);
                ok = ok && store->setInt(key("last", round), i);
                if (!ok) _exit(3);
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
            }
        }
        close(fds[1]);
        // Early kills land inside opening and table creation; later ones inside writes.
        usleep(std::uniform_int_distribution<int>(0, 40000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
        int i = 0;
        while (read(fds[0], &i, sizeof i) == sizeof i) confirmed.emplace_back(round, i);
        close(fds[0]);

        engine::LogCapture log;
        auto store = SqliteSettingsStore::open(db);
        ASSERT_TRUE(log.lines().empty()) << log.lines().front();
        for (const auto& [r, n] : confirmed) {
            std::string k = key("r", r, n);
            SettingValue want = n % 2 ? SettingValue(std::to_string(n)) : SettingValue(n);
            ASSERT_EQ(store->find(k), std::optional<SettingValue>(want)) << k;
        }
        int last = -1;
        for (const auto& [r, n] : confirmed)
            if (r == round) last = n;
        EXPECT_GE(store->getInt(key("last", round), -1), last);
    }
    EXPECT_GT(confirmed.size(), 0u);
}
