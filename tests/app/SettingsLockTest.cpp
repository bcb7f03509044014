// Another process holds the settings database's lock while the player buys a skin in the real
// game: the purchase completes at once, and reaches the file once the lock is gone.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/GameProcess.h"
#include "support/TempWorld.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using Game = testing_support::PipedGame;

/// A connection of the test's own to the game's database.
class Connection {
  public:
    explicit Connection(const fs::path& db) {
        sqlite3_open_v2(db.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    /// The integer the file holds under `key`, or -1.
    int value(const char* key) {
        sqlite3_stmt* q = nullptr;
        int out = -1;
        sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key=?1", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
        // A missing row, a failed prepare and a busy database all end as -1, so -1 alone does not
        // prove that the key is absent.
        if (sqlite3_step(q) == SQLITE_ROW) out = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

TEST(SettingsLock, APurchaseUnderAnotherProcesssLockCompletesAndIsSavedLater) {
    testing_support::ScratchFolder data;
    {
        Game setup(data.path(), {}, Game::Output::Answers);
        setup.send("setting finishTutorial int 1\nsetting diamond int 5000\n");
        ASSERT_EQ(setup.finish(), 0);
    }
    const fs::path db = data.path() / "settings.db";
    const char* const buy =
        "tap ChooseSkin/Panel/Card/Content/List/Content/SeaGreen/OnBuyClicked\n";
    Game game(data.path(), {}, Game::Output::Answers);
    ASSERT_TRUE(game.running());
    game.send("wait 0.5\nclose\npopup ChooseSkin\nwait 1\n");
    ASSERT_EQ(game.get("diamond"), nlohmann::json(5000));

    Connection holder(db), reader(db);
    ASSERT_TRUE(holder.exec("BEGIN EXCLUSIVE; INSERT OR REPLACE INTO settings VALUES('x', 1)"));
    const auto tapped = Clock::now();
    game.send(buy);
    EXPECT_EQ(game.get("diamond"), nlohmann::json(4700));
    EXPECT_EQ(game.get("unlockedSkinSeaGreen"), nlohmann::json(1));
    EXPECT_LT(Clock::now() - tapped, std::chrono::seconds(1)) << "the tap waited for the lock";
    EXPECT_EQ(reader.value("diamond"), 5000) << "written through another's lock?";
    EXPECT_EQ(reader.value("unlockedSkinSeaGreen"), -1);

    ASSERT_TRUE(holder.exec("ROLLBACK"));
    // Frames pass only while the script runs, so it keeps the game going until the retry.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (reader.value("diamond") != 4700 && Clock::now() < until) {
        game.send("wait 0.1\n");
        game.get("diamond");
    }
    EXPECT_EQ(reader.value("diamond"), 4700);
    EXPECT_EQ(reader.value("unlockedSkinSeaGreen"), 1);
    EXPECT_EQ(game.finish(), 0);
}

}  // namespace
