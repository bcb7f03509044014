// Paying actions of the real game, killed at every write of the settings database from the
// tap until the action is over: started again, the player has either what they had before or
// everything the action gives, never a half.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/Constant.h"
#include "engine/Camera.h"
#include "gameplay/GameManager.h"
#include "support/TempWorld.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kClock = "2026-12-24T10:00:00Z";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path findOnPath(const std::string& name) {
    std::istringstream dirs(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');) {
        fs::path p = fs::path(d) / name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

/// Run `args` with `script` on standard input and standard output into `out`; answers the
/// wait status.
int spawn(const std::vector<std::string>& args, const fs::path& script, const fs::path& out) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, script.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // LeakSanitizer cannot work under a tracer and would end the traced game at its exit.
    std::vector<std::string> env;
    bool asan = false;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
        if (env.back().starts_with("ASAN_OPTIONS=")) {
            env.back() += ":detect_leaks=0";
            asan = true;
        }
    }
    if (!asan) env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int ws = 0;
    waitpid(pid, &ws, 0);
    return ws;
}

struct Action {
    std::string name;
    std::string prepare;  ///< a second set-up run, for what the first run's start would undo
    std::string before;   ///< brings the screen to the button; no write counted
    std::string act;      ///< the tap and whatever the action needs to complete
};

// Everything the actions pay with or give, as a started game reads it.
nlohmann::json economy(const std::string& out) {
    nlohmann::json state;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
        if (l.empty() || l[0] != '{') continue;
        auto j = nlohmann::json::parse(l, nullptr, false);
        if (j.is_discarded()) continue;
        if (j.contains("key") && j["key"] == "gameDataClassic") {
            // The game in progress as a restart finds it; its clock and the board's drawn
            // height go on between two writes of the same game.
            auto game = nlohmann::json::parse(
                j["value"].is_string() ? j["value"].get<std::string>() : std::string(), nullptr,
                false);
            if (game.is_object()) {
                game.erase("gameDuration");
                game.erase("blockHolderPosY");
            }
            state["game"] = game.is_discarded() ? nlohmann::json() : game;
        } else if (j.contains("key")) {
            state[j["key"].get<std::string>()] = j["value"];
        } else if (j.contains("diamonds")) {
            state["diamonds"] = j["diamonds"];
            state["hammer"] = j["boosters"]["hammer"]["free"];
            state["spanner"] = j["boosters"]["spanner"]["free"];
            state["dailyReward"] = j["dailyReward"];
            state["spinsLeft"] = j["wheel"]["spinsLeft"];
            state["skins"] = j["skins"];
            // Claims only: a video watched before a kill rightly counts for its quest.
            for (const auto& q : j["quests"])
                state["claimed"][q["id"].get<std::string>()] = q["claimed"];
        }
    }
    return state;
}

struct Outcome {
    std::string skipped;  ///< why the action could not be tried
    std::string problem;  ///< set up or measurement went wrong
    nlohmann::json before, after;
    int firstKill = 0, lastKill = 0;
    std::vector<std::string> broken;  ///< kill points that left a half
};

class KillRun {
  public:
    KillRun(fs::path strace, fs::path dir, const Action& action)
        : strace_(std::move(strace)), dir_(std::move(dir)), action_(action) {
        std::ofstream(dir_ / "config.json")
            << R"({"ads":{"firstDelay":0,"fill":{"rewarded":1,"interstitial":0,"banner":0},)"
            << R"("latency":{"min":0.1,"max":0.1}}})";
    }

    Outcome run() {
        Outcome o;
        // A player past the tutorial with diamonds to spend.
        const fs::path start = dir_ / "start";
        if (game(start, "setting finishTutorial int 1\nsetting diamond int 5000\nquit\n", {}) !=
            0) {
            o.problem = "the set-up run failed";
            return o;
        }
        if (!action_.prepare.empty() && game(start, action_.prepare + "quit\n", {}) != 0) {
            o.problem = "the preparing run failed";
            return o;
        }
        // One run to the end, traced: where the action's writes lie between the two marks.
        const fs::path full = copyOf(start, "full");
        const fs::path trace = dir_ / "trace.txt";
        int ws = game(full, script(),
                      {strace_.string(), "-f", "-qq", "-s", "70000", "-o", trace.string(), "-e",
                       "trace=pwrite64,write,pwritev,pwritev2", "-P", db(full), "-P",
                       db(full) + "-wal", "-P", db(full) + "-journal"});
        if (ws != 0) {
            o.problem = "the traced run failed (" + std::to_string(ws) + ")";
            return o;
        }
        o.after = state(full);
        int n = 0, markBefore = 0, markAfter = 0;
        std::istringstream lines(readFile(trace));
        for (std::string l; std::getline(lines, l);) {
            if (l.find("pwrite64(") == std::string::npos) {
                for (const char* other : {" write(", " pwritev(", " pwritev2("})
                    if (l.find(other) != std::string::npos)
                        o.problem =
                            "the database is written by another call than pwrite64, "
                            "which the kills do not count: " +
                            l.substr(0, 80);
                continue;
            }
            ++n;
            if (!markBefore && l.find("mark-before") != std::string::npos) markBefore = n;
            if (!markAfter && l.find("mark-after") != std::string::npos) markAfter = n;
        }
        if (!markBefore || markAfter <= markBefore + 1) {
            o.problem = "the marks around the action were not found in the trace";
            return o;
        }
        // The write of the first mark is done, and a kill at the next one finds the state
        // before: the one at the button, which getting there may have changed (a lost game is
        // cleared under the continue offer). The second mark's frame header comes just before
        // the page that names it, and a kill there finds the action complete.
        o.firstKill = markBefore + 1;
        o.lastKill = markAfter - 1;
        for (int k = o.firstKill; k <= o.lastKill; ++k) {
            const fs::path data = copyOf(start, "kill" + std::to_string(k));
            const std::string when = "pwrite64:signal=KILL:when=" + std::to_string(k);
            ws = game(data, script(),
                      {strace_.string(), "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64",
                       "-e", "inject=" + when, "-P", db(data), "-P", db(data) + "-wal", "-P",
                       db(data) + "-journal"});
            if (!(WIFSIGNALED(ws) && WTERMSIG(ws) == SIGKILL)) {
                o.broken.push_back("write " + std::to_string(k) + ": the game was not killed");
                continue;
            }
            nlohmann::json s = state(data);
            if (k == o.firstKill)
                o.before = s;
            else if (s != o.before && s != o.after)
                o.broken.push_back("write " + std::to_string(k) + ": " + s.dump());
        }
        return o;
    }

  private:
    std::string script() const {
        return action_.before + "setting zzKillMark text mark-before\n" + action_.act +
               "setting zzKillMark text mark-after\nquit\n";
    }
    static std::string db(const fs::path& data) { return (data / "settings.db").string(); }

    fs::path copyOf(const fs::path& from, const std::string& name) {
        fs::path to = dir_ / name;
        fs::copy(from, to, fs::copy_options::recursive);
        return to;
    }

    nlohmann::json state(const fs::path& data) {
        const fs::path out = dir_ / "state.txt";
        game(data, "dump\nget timeModeUnlocked\nget PiggyBankProgress\nget gameDataClassic\nquit\n",
             {}, out);
        return economy(readFile(out));
    }

    /// The game on `data` with `script`, under `wrapper` when given; the wait status.
    int game(const fs::path& data, const std::string& text, std::vector<std::string> wrapper,
             const fs::path& out = "/dev/null") {
        const fs::path file = dir_ / "script.txt";
        std::ofstream(file) << text;
        std::vector<std::string> args = std::move(wrapper);
        for (const std::string& a :
             {std::string(ZORBLY_BINARY), std::string("--headless"), std::string("--script"),
              std::string("-"), std::string("--data-dir"), fs::absolute(data).string(),
              std::string("--config"), (dir_ / "config.json").string(), std::string("--seed"),
              std::string("3"), std::string("--clock"), std::string(kClock)})
            args.push_back(a);
        return spawn(args, file, out);
    }

    fs::path strace_;
    fs::path dir_;
    Action action_;
};

TEST(SettingsKill, EveryWriteOfAPayingActionLeavesBeforeOrAfter) {
    const fs::path strace = findOnPath("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it): the kill "
                        "points cannot be reached";
    // Into a game in play, past the daily reward and home.
    const std::string play =
        "wait 0.5\nclose\nwait 0.5\ntap Home/OnPlayClicked\nwait 1\ntaptoplay\n";
    // A game that scored, then a full board that merges nothing: a 2 with a riding diamond
    // fills the last cell and the game is lost. The continue takes the 2s and 4s of the three
    // bottom rows, which leaves no gap to close.
    std::string lost = play + "cell 0 0 8\npreview 8\nshoot 0\n";
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 7; ++r)
            if (c != 4 || r != 6)
                lost += "cell " + std::to_string(c) + " " + std::to_string(r) + " " +
                        std::to_string((r < 4 ? 8 : 2) << ((c + r) % 2)) + "\n";
    lost += "preview 2 diamond\nshoot 4\nwait 1\n";
    // A riding diamond collected by a merge.
    const std::string rider = play + "cell 0 0 4\npreview 4 diamond\n";
    // A tap on the block in column 0, row 1 of a board at rest.
    const engine::Vec2 cell = engine::Camera().worldToCanvas(
        {GameManager::GetBlockX(0), Constant::BLOCKS_HOLDER_START_Y - GameManager::GetBlockY(1)});
    const std::string at =
        std::to_string(cell.x) + " " + std::to_string(engine::Camera::kRefHeight - cell.y);
    const std::string tapCell = "press " + at + "\nrelease " + at + "\n";
    const Action actions[] = {
        {"time-mode unlock", "", "wait 0.5\nclose\npopup ChooseMode\nwait 1\n",
         "tap ChooseMode/OnTimeLockClicked\nwait 1\n"},
        {"skin purchase", "", "wait 0.5\nclose\npopup ChooseSkin\nwait 1\n",
         "tap ChooseSkin/Panel/Card/Content/List/Content/SeaGreen/OnBuyClicked\nwait 1\n"},
        {"daily reward", "", "wait 1\n", "tap DailyReward/OnClaimClick\nwait 2\n"},
        {"wheel spin", "", "wait 0.5\nclose\nwait 2\npopup Spinwheel\nwait 5\n",
         "tap Spinwheel/OnSpinVideoClicked\nwait 0.5\nad watch\nwait 10\n"},
        // The day's list exists once a run has started; then its reach quest is made complete.
        {"quest claim",
         "wait 0.5\nsetting DailyQuestProgress text 0,0,False 1,1,False 3,0,False 4,0,False "
         "2,0,False\n",
         "wait 0.5\nclose\npopup DailyGoal\nwait 3\n", "tap DailyGoal/OnClaimClicked\nwait 3\n"},
        {"continue for diamonds", "", lost, "tap Continue/OnContinueWithCoinClicked\nwait 2\n"},
        {"riding diamond", "", rider, "shoot 0\n"},
        // Diamond blocks come only from saved games.
        {"diamond block",
         "setting gameDataClassic text "
         R"({"score":8,"highestNum":8,"currentNumIndex":1,"nextIndex":1,"blocks":[)"
         R"({"col":0,"row":0,"index":0,"isCoin":true},{"col":1,"row":0,"index":3,"isCoin":false}]})"
         "\n",
         play + "preview 2\n", "shoot 0\n"},
        {"hammer on a riding diamond", "", play + "cell 0 0 4\npreview 2 diamond\nshoot 0\n",
         "tap Game/OnHammerClicked\nwait 0.4\n" + tapCell + "wait 3\n"},
        {"piggy-bank offer", "", rider + "shoot 0\nwait 1.5\n",
         "tap Game/OnPiggyBankClicked\nwait 0.5\nad watch\nwait 2\n"},
        // A merge equal to the highest number, in the window of the double chance.
        {"double chance", "",
         play + "cell 4 0 2048\ncell 1 0 1024\npreview 1024\nshoot 1\nwait 1\n",
         "tap DoubleChance/OnOkClicked\nwait 0.5\nad watch\nwait 3\n"},
    };
    testing_support::ScratchFolder scratch;
    std::vector<std::future<Outcome>> runs;
    for (const Action& a : actions) {
        fs::path dir = scratch.path() / std::to_string(runs.size());
        fs::create_directories(dir);
        runs.push_back(std::async(std::launch::async,
                                  [strace, dir, a] { return KillRun(strace, dir, a).run(); }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(actions[i].name);
        Outcome o = runs[i].get();
        ASSERT_EQ(o.problem, "");
        EXPECT_NE(o.before, o.after) << "the action changed nothing: " << o.before.dump();
        EXPECT_GE(o.lastKill, o.firstKill);
        EXPECT_TRUE(o.broken.empty())
            << "before " << o.before.dump() << "\nafter " << o.after.dump() << "\n"
            << [&] {
                   std::string all;
                   for (const auto& b : o.broken) all += b + "\n";
                   return all;
               }();
    }
}

}  // namespace
