// The automation driver as players of our scripts see it: the real binary, run headless on a
// script, its exact output and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out, err;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DriverScript : public ::testing::Test {
  protected:
    fs::path dir;
    std::string binary = ZORBLY_BINARY;

    void SetUp() override {
        std::string tmpl = (fs::path(::testing::TempDir()) / "zorbly-driver-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    /// Run the game headless on `script`, from a file or (with `viaStdin`) from standard input.
    /// `clock`: the wall clock the run starts from (never the real date).
    Result run(const std::string& script, bool viaStdin = false,
               const std::string& clock = "2026-12-24T10:00:00Z") {
        const fs::path scriptFile = dir / "script.txt", out = dir / "out.txt",
                       err = dir / "err.txt";
        std::ofstream(scriptFile) << script;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, viaStdin ? scriptFile.c_str() : "/dev/null",
                                         O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string dataDir = (dir / "data").string();
        std::vector<std::string> args = {
            binary,       "--headless", "--script", viaStdin ? "-" : scriptFile.string(),
            "--data-dir", dataDir,      "--seed",   "1",
            "--clock",    clock};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        Result r;
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, binary.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (spawned != 0) return r;
        int ws = 0;
        waitpid(pid, &ws, 0);
        r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
        r.out = readFile(out);
        r.err = readFile(err);
        return r;
    }
};

// The fields every dump has, after one second of 1/60 s frames and at the start (the scene's
// first frame has run: its components started). The first run of a new data folder is the
// tutorial.
const std::string kDumpAfterOneSecond =
    R"({"frame":61,"sounds":[],"time":1.0,"timeScale":1.0,"state":"TutorialStep00","preview":2,)"
    R"("tutorial":"TutorialStep00","board":[[],[],[],[],[]],"score":0,"popups":[],"flights":0,)"
    R"("bar":{"score":"0","best":"0","diamonds":0,"pauseIsClose":false}})";
const std::string kDumpAtStart =
    R"({"frame":1,"sounds":[],"time":0.0,"timeScale":1.0,"state":"TutorialStep00","preview":2})";

/// Every field of `expected` (a JSON object, or "" for no output) appears in the one dump line.
void expectDump(const std::string& out, const std::string& expected) {
    if (expected.empty()) {
        EXPECT_EQ(out, "");
        return;
    }
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.back(), '\n');
    ASSERT_EQ(out.find('\n'), out.size() - 1) << "one line";
    auto got = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(got.is_object()) << out;
    const nlohmann::json want = nlohmann::json::parse(expected);
    for (auto it = want.begin(); it != want.end(); ++it) EXPECT_EQ(got[it.key()], *it) << it.key();
}

TEST_F(DriverScript, ScriptsAndTheirOutput) {
    struct Case {
        const char* name;
        std::string script;
        bool viaStdin;
        int status;
        std::string out;
        std::string errPrefix;  // the reason after it is free text
    };
    const Case cases[] = {
        {"wait and dump", "wait 1\ndump\n", false, 0, kDumpAfterOneSecond, ""},
        {"comments and blank lines",
         "# warm up\n\nwait 0.5   # half of it\n   \nwait 0.5\ndump # and show\n", false, 0,
         kDumpAfterOneSecond, ""},
        {"script from standard input", "wait 1\ndump\n", true, 0, kDumpAfterOneSecond, ""},
        {"no newline at the end", "dump", false, 0, kDumpAtStart, ""},
        {"quit ends the script", "dump\nquit\nno-such-command\n", false, 0, kDumpAtStart, ""},
        {"unknown command stops at once", "dump\nfly away\ndump\n", false, 2, kDumpAtStart,
         "error: 2: "},
        {"wait with a word", "wait soon\n", false, 2, "", "error: 1: "},
        {"wait with a negative time", "# line 1\nwait -1\n", false, 2, "", "error: 2: "},
        {"wait with trailing junk", "wait 1s\n", false, 2, "", "error: 1: "},
        {"tap on a missing element", "wait 0.1\n\ntap NoSuchScreen/NoSuchButton\ndump\n", false, 2,
         "", "error: 3: "},
        {"wait longer than a day", "wait 1e30\n", false, 2, "", "error: 1: "},
        {"a screenshot that cannot be written", "screenshot /proc/no/such/shot.png\n", false, 2, "",
         "error: 1: "},
        {"a cell beyond the board's largest number", "cell 0 0 8.98846567431158e307\n", false, 2,
         "", "error: 1: "},
        {"a shot before play starts", "shoot 2\n", false, 2, "", "error: 1: "},
        {"a huge unknown command", std::string(100000, 'x') + "\n", false, 2, "", "error: 1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = run(c.script, c.viaStdin);
        EXPECT_EQ(r.status, c.status);
        expectDump(r.out, c.out);
        if (c.errPrefix.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind(c.errPrefix, 0), 0u) << r.err;
            EXPECT_GT(r.err.size(), c.errPrefix.size() + 1) << "a reason follows";
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
            EXPECT_LT(r.err.size(), 200u) << "input is echoed cut short";
        }
    }
}

// An installed game reads what it ships with beside its own binary, wherever the tree was
// installed to: the damaged configuration placed there is the one it reports.
TEST_F(DriverScript, AnInstalledGameReadsItsConfigurationBesideItsBinary) {
    const fs::path bin = dir / "prefix" / "bin";
    const fs::path config = bin / ZORBLY_DATA_FROM_BINARY / "config" / "zorbly.json";
    fs::create_directories(config.parent_path());
    fs::copy_file(ZORBLY_BINARY, bin / "zorbly");
    std::ofstream(config) << "{ damaged";
    binary = (bin / "zorbly").string();
    Result r = run("quit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string named = "Config: " + fs::canonical(config).string() + " is ";
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
}

TEST_F(DriverScript, ScreenshotWritesAPng) {
    const fs::path shot = dir / "start.png";
    Result r = run("wait 0.1\nscreenshot " + shot.string() + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string png = readFile(shot);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    auto be32 = [&png](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 540u) << "the default window width";
    EXPECT_EQ(be32(20), 960u);
}

}  // namespace

namespace {

nlohmann::json lastDump(const std::string& out) {
    auto end = out.find_last_of('\n', out.size() >= 2 ? out.size() - 2 : 0);
    std::string line = out.substr(end == std::string::npos ? 0 : end + 1);
    return nlohmann::json::parse(line, nullptr, false);
}

// The first run ends without going to the background, as a killed program would: only the
// save after each settled move keeps the game.
TEST_F(DriverScript, AGameSurvivesIntoTheNextRunOfTheProgram) {
    ASSERT_EQ(run("setting finishTutorial int 1\n").status, 0);
    Result first =
        run("wait 0.3\ncloseall\nwait 0.5\ntap Home/OnPlayClicked\nwait 0.5\n"
            "taptoplay\ncell 0 0 64\ncell 3 0 8\ncell 3 1 2\npreview 64\nshoot 1\n"
            "preview 4\nshoot 4\ndump\n");
    ASSERT_EQ(first.status, 0) << first.err;
    auto before = lastDump(first.out);
    ASSERT_EQ(before["board"].dump(), "[[128],[],[],[8,2],[4]]");
    // Home (and the day's reward, which stops the clock) open first; the game restores behind
    // them once the player leaves them.
    Result second =
        run("wait 0.3\ncloseall\nwait 0.5\ntap Home/OnPlayClicked\nwait 0.5\nsettle\ndump\n");
    ASSERT_EQ(second.status, 0) << second.err;
    auto after = lastDump(second.out);
    EXPECT_EQ(after["board"], before["board"]);
    EXPECT_EQ(after["score"], before["score"]);
    EXPECT_EQ(after["preview"], before["preview"]);
    EXPECT_EQ(after["nextNum"], before["nextNum"]);
    EXPECT_EQ(after["state"], "TouchToPlay");
}

// The date a run starts at is the one start-up reads: the day's quest list is stamped with it,
// not with the real date, and a later `clock set` still moves it.
TEST_F(DriverScript, TheClockOptionIsTheDateStartUpReads) {
    ASSERT_EQ(run("setting finishTutorial int 1\n").status, 0);
    Result r = run("wait 0.3\ndump\nget DailyQuest\nclock set 2027-03-02T09:00:00Z\ndump\n", false,
                   "2027-03-01T08:00:00Z");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] == '{') lines.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0]["clock"], "2027-03-01T08:00:00Z");
    // The stamp counts 100 ns ticks from the year 1; its top bit says it is UTC.
    const int64_t raw = std::stoll(lines[1]["value"].get<std::string>());
    const int64_t seconds = (raw & ((int64_t{1} << 62) - 1)) / 10000000 - 62135596800;
    EXPECT_EQ(seconds, 1803888000) << "2027-03-01T08:00:00Z";
    EXPECT_EQ(lines[2]["clock"], "2027-03-02T09:00:00Z");
    EXPECT_NE(run("quit\n", false, "2027-02-29T00:00:00Z").status, 0) << "no such day";
}

// A killed program loses no quest progress: each count is stored as it happens.
TEST_F(DriverScript, QuestProgressSurvivesAKillBetweenMoves) {
    const std::string day = "clock set 2026-12-24T10:00:00Z\n";
    // A profile past the tutorial starts at home; the player leaves it for the board.
    ASSERT_EQ(run("setting finishTutorial int 1\n").status, 0);
    Result first = run(day +
                       "wait 0.3\ncloseall\nwait 0.5\ntap Home/OnPlayClicked\nwait 0.5\n"
                       "taptoplay\ncell 0 0 8\npreview 8\nshoot 0\n"
                       "cell 2 0 4\npreview 4\nshoot 2\ndump\n");
    ASSERT_EQ(first.status, 0) << first.err;
    auto quests = lastDump(first.out)["quests"];
    ASSERT_EQ(quests.size(), 5u);
    ASSERT_EQ(quests[2]["id"], "MergexTimes");
    ASSERT_EQ(quests[2]["progress"], 2);
    Result second = run(day + "wait 0.3\ndump\n");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(lastDump(second.out)["quests"], quests);
}

}  // namespace
