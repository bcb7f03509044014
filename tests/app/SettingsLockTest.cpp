// Another process holds the settings database's lock while the player buys a skin in the real
// game: the purchase completes at once, and reaches the file once the lock is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/TempWorld.h"

// Drives a live game over two pipes while the test's own SQLite connections lock and inspect the
// same database file. `Game` starts the process, sends script lines and picks answers out of its
// output; `Connection` shows what has really been committed. The test compares the two views: the
// game's answers change while the lock is held, the file's values only after it is released.
// Script commands run in order, so each answered `get` also proves that the lines sent before it
// are done.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// The game headless, its script written through one pipe and its answers read from another.
class Game {
  public:
    explicit Game(const fs::path& data) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        // The child must not keep its own copy of the script's write end, or closing `in_` in the
        // parent would never give it end of input.
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args = {ZORBLY_BINARY, "--headless",          "--script",
                                         "-",           "--data-dir",          data.string(),
                                         "--clock",     "2026-12-24T10:00:00Z"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, ZORBLY_BINARY, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        // With the parent's copy of the write end gone, `read` reports the end once the game
        // exits.
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    // Also runs when an assertion leaves the test early, so a game still running is killed and
    // reaped here.
    ~Game() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }

    void send(const std::string& lines) {
        ssize_t n = write(in_, lines.data(), lines.size());
        (void)n;
    }
    /// The value the game answers to `get key`; nothing when no answer came within 20 s.
    std::optional<nlohmann::json> get(const std::string& key) {
        send("get " + key + "\n");
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            // Takes whole lines only; a partial line stays in `buffer_` for the next read. Lines
            // that are not JSON or answer another key are dropped for good, so ask for one key at
            // a time.
            for (size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                auto j = nlohmann::json::parse(line, nullptr, false);
                if (!j.is_discarded() && j.is_object() && j.value("key", "") == key)
                    return j["value"];
            }
            pollfd p{out_, POLLIN, 0};
            // The 100 ms limit lets the loop recheck its deadline while the game is silent.
            if (poll(&p, 1, 100) <= 0) continue;
            char chunk[4096];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        return std::nullopt;
    }
    /// End the script and wait for a normal exit; answers the exit status.
    int finish() {
        // End of input is what ends the script. Both members are then reset to -1 so that the
        // destructor neither closes the descriptor again nor kills a process id already reaped.
        close(in_);
        in_ = -1;
        int ws = 0;
        waitpid(pid_, &ws, 0);
        pid_ = -1;
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
};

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
        Game setup(data.path());
        setup.send("setting finishTutorial int 1\nsetting diamond int 5000\n");
        // The first game has exited before the second opens the same folder, so the 5000 diamonds
        // come from the file.
        ASSERT_EQ(setup.finish(), 0);
    }
    const fs::path db = data.path() / "settings.db";
    const char* const buy =
        "tap ChooseSkin/Panel/Card/Content/List/Content/SeaGreen/OnBuyClicked\n";
    Game game(data.path());
    ASSERT_TRUE(game.running());
    game.send("wait 0.5\nclose\npopup ChooseSkin\nwait 1\n");
    // Waiting for this answer ensures the popup has been opened before the lock is taken.
    ASSERT_EQ(game.get("diamond"), nlohmann::json(5000));

    Connection holder(db), reader(db);
    // EXCLUSIVE takes the write lock at once. The reader can still see committed values beside it
    // only in WAL mode; with a rollback journal its queries would fail and give -1.
    ASSERT_TRUE(holder.exec("BEGIN EXCLUSIVE; INSERT OR REPLACE INTO settings VALUES('x', 1)"));
    const auto tapped = Clock::now();
    game.send(buy);
    // The skin costs 300: 5000 - 300 = 4700, answered while the file still says 5000.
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
        // Waiting for the answer paces the loop to the game's frames, so script lines don't pile
        // up in the pipe.
        game.get("diamond");
    }
    EXPECT_EQ(reader.value("diamond"), 4700);
    // The loop stops as soon as 4700 is seen, so the skin must have reached the file no later than
    // the payment.
    EXPECT_EQ(reader.value("unlockedSkinSeaGreen"), 1);
    EXPECT_EQ(game.finish(), 0);
}

}  // namespace
