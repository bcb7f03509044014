// Replays: a game played again from its replay ends as it did, a changed move is found at its
// step, a damaged or hostile file is refused, and the committed corpus still plays to the
// same boards.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/Driver.h"
#include "app/Game.h"
#include "app/ReplayCommand.h"
#include "app/ReplayFile.h"
#include "app/sim/Bot.h"
#include "app/sim/GameControl.h"
#include "app/sim/Simulator.h"
#include "data/GameData.h"
#include "engine/App.h"
#include "engine/World.h"
#include "gameplay/BoardFixture.h"
#include "gameplay/GameManager.h"
#include "gameplay/ReplayRecorder.h"
#include "platform/DataFolder.h"
#include "platform/DeviceId.h"
#include "platform/UrlOpener.h"
#include "screens/StateManager.h"
#include "support/GameProcess.h"
#include "support/TempWorld.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readWholeFile;
using testing_support::ScratchFolder;

/// One simulated game with its replay written into `folder`; answers the final dump.
std::string playOne(const fs::path& folder, Gamemode mode, app::sim::BotKind bot, uint64_t seed) {
    app::sim::SimOptions o;
    o.games = 1;
    o.seed = seed;
    o.mode = mode;
    o.bot = bot;
    o.offers = true;
    o.replays = folder.string();
    o.dataDir = folder.string();
    std::string dump;
    o.afterGame = [&dump](app::Driver& d, GameManager&, int) { dump = app::jsonLine(d.dump()); };
    app::sim::runSim(o);
    return dump;
}

struct ProgramRun {
    int status = -1;
    std::string output;
};

/// The game program with `args` (after `prefix`, a command that starts it), its standard
/// output and error together.
ProgramRun zorbly(const std::string& args, const std::string& prefix = "") {
    ProgramRun r;
    FILE* p = popen((prefix + ZORBLY_BINARY + " " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST(Replay, APlayedGameEndsAsItDidWhenPlayedAgain) {
    struct Case {
        Gamemode mode;
        app::sim::BotKind bot;
    };
    for (const Case c : {Case{Gamemode::Classic, app::sim::BotKind::Greedy},
                         Case{Gamemode::Time, app::sim::BotKind::Random}}) {
        ScratchFolder dir;
        const std::string dump = playOne(dir.path(), c.mode, c.bot, 21);
        const fs::path file = dir.path() / "game-0000.jsonl";
        ASSERT_TRUE(fs::exists(file));
        app::Replay r;
        std::string why;
        ASSERT_TRUE(app::readReplay(file, r, why)) << why;
        std::map<std::string, int> kinds;
        for (const auto& l : r.lines) ++kinds[l.kind];
        // The offers the bot took are in the replay as actions.
        EXPECT_GT(kinds["continue"], 0);
        EXPECT_GT(kinds["hammer"] + kinds["spanner"], 0);

        const app::ReplayOutcome o = app::playReplay(file.string());
        ASSERT_TRUE(o.readable) << o.error;
        EXPECT_EQ(o.firstDifference, 0) << o.difference;
        EXPECT_EQ(o.steps, static_cast<int>(r.lines.size()));
        EXPECT_EQ(o.finalDump, dump);
    }
}

TEST(Replay, AChangedShotFailsTheCheckAtItsStep) {
    ScratchFolder dir;
    playOne(dir.path(), Gamemode::Classic, app::sim::BotKind::Greedy, 22);
    std::vector<std::string> lines = linesOf(readWholeFile(dir.path() / "game-0000.jsonl"));
    // The 40th shot goes one column further; its step is the first that can differ.
    int step = 0, shots = 0;
    for (size_t i = 1; i < lines.size() && !step; ++i) {
        auto j = nlohmann::ordered_json::parse(lines[i]);
        if (j["a"] != "shot" || ++shots < 40) continue;
        j["col"] = (j["col"].get<int>() + 1) % 5;
        lines[i] = j.dump();
        step = j["s"].get<int>();
    }
    ASSERT_GT(step, 0);
    const fs::path changed = dir.path() / "changed.jsonl";
    std::ofstream(changed) << joined(lines);

    const ProgramRun check = zorbly("replay --check " + changed.string());
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_NE(check.output.find("step " + std::to_string(step) + ":"), std::string::npos)
        << check.output;
    // The file as written passes.
    const ProgramRun same = zorbly("replay --check " + (dir.path() / "game-0000.jsonl").string());
    EXPECT_EQ(same.status, 0) << same.output;
}

TEST(Replay, APlayersGamesCheckOut) {
    // A headless run starts its game before the remote values arrive: they ride on the first
    // action after them, and the game played again takes them there too. A player with a
    // best of 2048 may begin from a bigger block: that choice is an action of its own.
    struct Case {
        const char* name;
        const char* profile;
        const char* begin;
        const char* first;  ///< the first action
    } const cases[] = {
        {"new game", "", "taptoplay\n", "shot"},
        {"from a bigger block", "setting highNumberClassic text 2048\nsetting diamond int 300\n",
         "tap Game/StartFromElementClicked(2)\ntap Game/StartClicked\nwait 0.6\ntaptoplay\n",
         "startFrom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const auto first = testing_support::GameProcess::run(
            dir.path(), std::string("setting finishTutorial int 1\n") + c.profile);
        ASSERT_EQ(first.status, 0) << first.err;
        const auto run = testing_support::GameProcess::run(
            dir.path(), std::string("wait 0.3\ncloseall\nwait 0.5\ntap Home/OnPlayClicked\n"
                                    "wait 0.5\n") +
                            c.begin + "shoot 1\nshoot 2\nshoot 2\nshoot 3\nwait 2\nshoot 0\n");
        ASSERT_EQ(run.status, 0) << run.err;
        const fs::path file = dir.path() / "data" / "replays" / "replay-000000.jsonl";
        app::Replay r;
        std::string why;
        ASSERT_TRUE(app::readReplay(file, r, why)) << why;
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.player["kind"], "game");
        EXPECT_EQ(r.lines.front().kind, c.first);
        EXPECT_TRUE(r.lines.front().remote.is_object());
        const ProgramRun check = zorbly("replay --check " + file.string());
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(check.output.find("kept its value"), std::string::npos) << check.output;
    }
}

TEST(Replay, DamagedOrHostileFilesAreRefusedWithExitTwo) {
    ScratchFolder dir;
    playOne(dir.path(), Gamemode::Classic, app::sim::BotKind::Random, 23);
    const std::string good = readWholeFile(dir.path() / "game-0000.jsonl");
    const std::vector<std::string> lines = linesOf(good);
    auto withLine = [&](size_t i, const std::string& text) {
        auto l = lines;
        l[i] = text;
        return joined(l);
    };
    std::string header = lines[0];
    auto headerWith = [&](const std::string& key, const std::string& value) {
        auto h = nlohmann::ordered_json::parse(header);
        h[key] = nlohmann::ordered_json::parse(value);
        return withLine(0, h.dump());
    };
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"truncated", good.substr(0, good.size() / 2), "truncated"},
        {"empty", "", "empty"},
        {"oversized", good + std::string(app::kMaxReplayBytes, '\n'), "larger than"},
        {"not json", withLine(3, "{\"s\":3,"), "line 4"},
        {"deep", withLine(2, std::string(5000, '[') + std::string(5000, ']')), "line 3"},
        {"no version", withLine(0, "{\"mode\":\"classic\"}"), "version"},
        {"newer version", headerWith("replay", "99"), "version 99"},
        {"huge draws", headerWith("draws", "18446744073709551615"), "draws"},
        {"player frames", headerWith("player", R"({"kind":"sim","frames":"yes"})"), "player"},
        {"column 7", withLine(1, R"({"s":1,"t":0.5,"a":"shot","col":7,"h":"00000000"})"), "column"},
        {"unknown action", withLine(1, R"({"s":1,"t":0.5,"a":"rm -rf","h":"00000000"})"),
         "unknown action"},
        {"step jump", withLine(2, R"({"s":900,"t":1,"a":"shot","col":1,"h":"00000000"})"),
         "does not follow"},
        {"wallet", headerWith("wallet", R"({"diamonds":-5,"hammers":0,"spanners":0})"), "wallet"},
        {"sinking steps without the board's place",
         withLine(1, R"({"s":1,"t":0.5,"a":"shot","col":1,"k":3,"h":"00000000"})"), "\"y\""},
        {"continue paid by",
         withLine(1, R"({"s":1,"t":0.5,"a":"continue","paid":"iou","h":"00000000"})"), "paid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::Replay r;
        std::string why;
        EXPECT_FALSE(app::parseReplay(c.text, r, why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    // The program says why and exits with 2, for a file and for no file at all.
    const fs::path bad = dir.path() / "bad.jsonl";
    std::ofstream(bad) << cases[0].text;
    for (const fs::path& f : {bad, dir.path() / "missing.jsonl"}) {
        const ProgramRun run = zorbly("replay --check " + f.string());
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(f.filename().string() + ": "), std::string::npos) << run.output;
    }
}

TEST(Replay, WatchingWithoutADisplaySaysSo) {
    const fs::path file = fs::path(ZORBLY_SOURCE_DIR) / ".." / "tests" / "replays" / "time-random" /
                          "game-0000.jsonl";
    const ProgramRun run = zorbly("replay --watch " + file.string(),
                                  "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
}

TEST(Replay, TheDriverPlaysOneInsideAScript) {
    ScratchFolder dir;
    const std::string dump = playOne(dir.path(), Gamemode::Classic, app::sim::BotKind::Random, 24);
    const fs::path file = dir.path() / "game-0000.jsonl";
    Board g;
    g.run("shoot 2");
    g.takeOutput();
    EXPECT_EQ(g.tryRun("replay " + file.string()), "");
    EXPECT_EQ(g.takeOutput(), dump + "\n");
    // The script's own game goes on as it was.
    g.run("shoot 2");
    const std::string error = g.tryRun("replay " + (dir.path() / "missing.jsonl").string());
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

TEST(Replay, TheGameKeepsItsLastTwentyAndTheMailDraftNamesTheNewest) {
    Board g;
    const fs::path folder = g.inWorld([] { return platform::DataFolder::path() / "replays"; });
    // Each mode switch ends one game and begins another, or restores the mode's saved game
    // (one that scored): 23 games.
    auto switchTo = [&g](const std::string& mode) {
        g.run("mode " + mode + "\nwait 1");
        if (g.dump()["state"] == "TouchToPlay") g.run("taptoplay");
    };
    for (int i = 0; i < 11; ++i) {
        const std::string a = "shoot " + std::to_string(i % 5) + "\n";
        const std::string b = "shoot " + std::to_string((i + 2) % 5) + "\n";
        g.run(i < 2 ? a + a + a : a);
        switchTo("time");
        g.run(i < 2 ? b + b + b : b);
        switchTo("classic");
    }
    g.run("shoot 3\npopup End\nwait 0.5\ntap End/OnMailClick\nwait 0.2");

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "replay-000003.jsonl");
    EXPECT_EQ(names.back(), "replay-000022.jsonl");

    const auto urls = g.inWorld([] { return platform::openedUrls(); });
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_NE(urls[0].find("replay-000022.jsonl"), std::string::npos) << urls[0];
    // The draft's file holds the game up to its last shot, which the mail wrote out.
    app::Replay newest;
    std::string why;
    ASSERT_TRUE(app::readReplay(folder / names.back(), newest, why)) << why;
    ASSERT_FALSE(newest.lines.empty());
    EXPECT_EQ(newest.lines.back().kind, "shot");
    EXPECT_EQ(newest.lines.back().col, 3);
    // Those that began from a saved game play again too.
    int restored = 0;
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        app::Replay r;
        ASSERT_TRUE(app::readReplay(folder / n, r, why)) << why;
        restored += !r.saved.is_null();
        const app::ReplayOutcome o = app::playReplay((folder / n).string());
        EXPECT_EQ(o.firstDifference, 0) << o.difference;
    }
    EXPECT_GE(restored, 2);
    // Nothing that names the device.
    const std::string deviceId = g.inWorld([] { return platform::DeviceId::get(); });
    ASSERT_FALSE(deviceId.empty());
    for (const std::string& n : names)
        EXPECT_EQ(readWholeFile(folder / n).find(deviceId), std::string::npos) << n;
}

/// A player's game in a headless world whose frames vary in length as a window's do: taps on
/// the board's columns with pauses between, one continue paid with diamonds when the game is
/// first lost. Answers the replay the game wrote.
fs::path playWithUnevenFrames(const fs::path& folder, Gamemode mode, int diamonds) {
    app::GameOptions go;
    go.dataDir = (folder / "data").string();
    go.seed = 77;
    go.memorySettings = true;
    go.services = false;
    go.tutorialDone = true;
    go.clock = 1798106400;
    auto game = app::makeHeadlessGame(go, go.seed);
    std::ostringstream sink;
    app::Driver d(*game, sink, sink);
    engine::World::Scope scope(game->world());
    app::registerGameCommands(d);
    GameManager& gm = *GameManager::TryInstance();
    StateManager* sm = StateManager::instance();
    GameData::IncreaseDiamond(diamonds - GameData::GetDiamond());
    app::sim::declinePopups(sm);
    app::sim::setMode(gm, mode);
    app::sim::startNextGame(gm);

    static constexpr float kFrames[] = {1 / 60.f, 1 / 30.f, 1 / 144.f, 0.05f,
                                        1 / 60.f, 1 / 90.f, 0.041f};
    size_t frame = 0;
    auto wait = [&](double seconds) {
        const double end = game->world().time.unscaledTime + seconds;
        while (game->world().time.unscaledTime < end) game->step(kFrames[frame++ % 7]);
    };
    auto popup = [&]() -> std::string {
        const auto& showing = sm->ShowingPopups();
        return showing.empty() ? "" : showing.back()->name();
    };
    uint32_t lcg = 12345;
    auto next = [&lcg](uint32_t n) { return (lcg = lcg * 1103515245u + 12345u) / 65536u % n; };
    int continues = 0;
    for (int shot = 0; shot < 70; ++shot) {
        if (app::sim::gameOver(gm)) {
            for (int i = 0; i < 400 && popup() != "Continue" && popup() != "End"; ++i) {
                app::sim::closeAds();
                wait(0.05);
            }
            if (popup() != "Continue" || continues++ > 0) break;
            wait(1.0);  // the offer's buttons take taps once it has come in
            EXPECT_EQ(d.execute("tap Continue/OnContinueWithCoinClicked"), "");
            wait(1.2);
            continue;
        }
        if (!popup().empty()) {
            app::sim::declinePopups(sm);
            wait(0.4);
            continue;
        }
        if (app::sim::standIn(gm)) {
            wait(0.3);
            continue;
        }
        // Some taps come while the last shot still plays: the board refuses those.
        auto [x, y] = app::sim::columnPoint(static_cast<int>(next(5)));
        d.pressNow(x, y);
        game->step(kFrames[frame++ % 7]);
        d.releaseNow(x, y);
        wait(0.05 + next(9) * 0.12);
    }
    // A Time board left alone sinks until the game is lost; the last shot lands before its
    // board is taken.
    if (mode == Gamemode::Time)
        for (int i = 0; i < 4000 && !app::sim::gameOver(gm); ++i) wait(0.05);
    wait(3);
    gm.replay.flush(gm.play);
    return gameplay::ReplayRecorder::latest(folder / "data" / "replays");
}

TEST(Replay, AGamePlayedAtUnevenFramesPlaysAgainToTheSameBoards) {
    for (const Gamemode mode : {Gamemode::Time, Gamemode::Classic}) {
        SCOPED_TRACE(mode == Gamemode::Time ? "time" : "classic");
        ScratchFolder dir;
        const fs::path file = playWithUnevenFrames(dir.path(), mode, 150);
        app::Replay r;
        std::string why;
        ASSERT_TRUE(app::readReplay(file, r, why)) << why;
        std::map<std::string, int> kinds;
        for (const auto& l : r.lines) ++kinds[l.kind];
        EXPECT_GT(kinds["shot"], 20);
        EXPECT_EQ(r.diamonds, 150);
        if (mode == Gamemode::Time) {
            EXPECT_EQ(kinds["continue"], 1);
            EXPECT_EQ(kinds["lost"], 2);
        }
        const app::ReplayOutcome o = app::playReplay(file.string());
        ASSERT_TRUE(o.readable) << o.error;
        EXPECT_EQ(o.firstDifference, 0) << o.difference;
        EXPECT_EQ(o.steps, static_cast<int>(r.lines.size()));
    }
}

TEST(Replay, AContinueTheWalletCouldNotPayForIsNotPaidWhenPlayedAgain) {
    ScratchFolder dir;
    const fs::path file = playWithUnevenFrames(dir.path(), Gamemode::Time, 150);
    std::vector<std::string> lines = linesOf(readWholeFile(file));
    int step = 0;
    for (size_t i = 1; i < lines.size() && !step; ++i)
        if (auto j = nlohmann::json::parse(lines[i]); j["a"] == "continue") {
            EXPECT_EQ(j["paid"], "diamonds");
            step = j["s"].get<int>();
        }
    ASSERT_GT(step, 0);
    // The same game begun with none of the continue's 100 diamonds (the board's diamonds it
    // collects on the way are far fewer).
    auto header = nlohmann::ordered_json::parse(lines[0]);
    header["wallet"]["diamonds"] = 0;
    lines[0] = header.dump();
    const fs::path poorer = dir.path() / "poorer.jsonl";
    std::ofstream(poorer) << joined(lines);
    const app::ReplayOutcome o = app::playReplay(poorer.string());
    ASSERT_TRUE(o.readable) << o.error;
    EXPECT_EQ(o.firstDifference, step) << o.difference;
}

TEST(Replay, AFileOfTheFirstVersionStillPlays) {
    // Version 1 had no wallet and no Time board steps: its games play by their times, paid for
    // by a wallet that never runs dry.
    ScratchFolder dir;
    const fs::path corpus = fs::path(ZORBLY_SOURCE_DIR) / ".." / "tests" / "replays";
    std::vector<std::string> lines =
        linesOf(readWholeFile(corpus / "time-greedy-offers" / "game-0000.jsonl"));
    for (size_t i = 0; i < lines.size(); ++i) {
        auto j = nlohmann::ordered_json::parse(lines[i]);
        if (i == 0) j["replay"] = 1;
        for (const char* k : {"wallet", "k", "y", "paid"}) j.erase(k);
        lines[i] = j.dump();
    }
    const fs::path old = dir.path() / "old.jsonl";
    std::ofstream(old) << joined(lines);
    app::Replay r;
    std::string why;
    ASSERT_TRUE(app::readReplay(old, r, why)) << why;
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(r.diamonds, -1);
    const app::ReplayOutcome o = app::playReplay(old.string());
    EXPECT_EQ(o.firstDifference, 0) << o.difference;
    EXPECT_GT(o.steps, 20);
}

TEST(Replay, TheCommittedCorpusPlaysToTheSameBoards) {
    // Each file is a game the simulator played; a change of the rules shows here as a board
    // that no longer comes out the same (regenerate the corpus on purpose: see the README).
    const fs::path corpus = fs::path(ZORBLY_SOURCE_DIR) / ".." / "tests" / "replays";
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(corpus))
        if (e.path().extension() == ".jsonl") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    std::map<std::string, int> kinds;
    std::set<std::string> modes;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        app::Replay r;
        std::string why;
        ASSERT_TRUE(app::readReplay(f, r, why)) << why;
        modes.insert(r.mode == Gamemode::Time ? "time" : "classic");
        for (const auto& l : r.lines) ++kinds[l.kind];
        const app::ReplayOutcome o = app::playReplay(f.string());
        EXPECT_EQ(o.firstDifference, 0) << "step " << o.firstDifference << ": " << o.difference;
    }
    // What the corpus is there to cover.
    EXPECT_EQ(modes.size(), 2u);
    for (const char* k : {"shot", "hammer", "spanner", "continue", "doubleChance", "lost"})
        EXPECT_GT(kinds[k], 0) << k;
}

}  // namespace
