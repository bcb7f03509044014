// The game crashed on purpose (a test build's --crash-for-test) leaves a crash report, and the
// next start sends it to the crash endpoint through its disk queue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/ReplayFile.h"
#include "platform/CrashHandler.h"
#include "support/GameProcess.h"
#include "support/LoopbackCollector.h"
#include "support/TempWorld.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GameProcess;
using testing_support::LoopbackCollector;
using testing_support::readWholeFile;
using Mode = LoopbackCollector::Mode;

constexpr const char* kSanitizers =
    "sanitizers own the fatal signals in this build, so the game writes no crash report";

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& suffix) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().ends_with(suffix)) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> reports(const fs::path& data) {
    std::vector<fs::path> out;
    for (const auto& p : filesIn(data / platform::CrashHandler::kFolder, ".json"))
        if (p.filename().string().starts_with("crash-")) out.push_back(p);
    return out;
}

// Past home into play, and shots on the board, so a game is in progress when the crash comes.
constexpr const char* kPlay =
    "wait 0.3\ncloseall\nwait 0.5\ntap Home/OnPlayClicked\nwait 0.5\ntaptoplay\n"
    "shoot 1\nshoot 2\nwait 1\n";

GameProcess::Result crash(const fs::path& dir, const std::string& kind) {
    const auto first = GameProcess::run(dir, "setting finishTutorial int 1\n");
    EXPECT_EQ(first.status, 0) << first.err;
    return GameProcess::run(dir, kPlay, {"--crash-for-test", kind}, ZORBLY_CRASH_TEST_BINARY);
}

/// A report as a crash writes it, for the builds that cannot crash with one.
fs::path writeReport(const fs::path& data, const std::string& id) {
    fs::create_directories(data / platform::CrashHandler::kFolder);
    const fs::path file = data / platform::CrashHandler::kFolder / ("crash-1-" + id + ".json");
    std::ofstream(file) << nlohmann::json{
        {"format", 1},
        {"id", id},
        {"version", "0.0.9"},
        {"signal", "SIGSEGV"},
        {"frames", nlohmann::json::array()},
        {"log", {"a line"}}}.dump();
    return file;
}

/// The game on a piped script, so it runs as long as the test needs.
struct RunningGame : testing_support::PipedGame {
    RunningGame(const fs::path& data, const fs::path& config)
        : PipedGame(data, {"--config", config.string()}) {
        send("wait 0.1\n");
    }
};

bool waitUntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

fs::path configWithEndpoint(const fs::path& dir, const std::string& endpoint) {
    const fs::path config = dir / "config.json";
    std::ofstream(config) << nlohmann::json{{"crashReports", {{"endpoint", endpoint}}},
                                            {"analytics",
                                             {{"retrySeconds", 0.02}, {"retryMaxSeconds", 0.1}}}}
                                 .dump();
    return config;
}

struct CrashCase {
    const char* kind;
    int exitSignal;
    const char* reportSignal;
    const char* reason;
};

void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.kind;
}

class CrashReportKinds : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportKinds, LeaveASymbolisedReportWithTheLastLogLines) {
    if (!platform::CrashHandler::available()) GTEST_SKIP() << kSanitizers;
    const CrashCase c = GetParam();
    testing_support::ScratchFolder dir;
    const auto run = crash(dir.path(), c.kind);
    EXPECT_EQ(run.signal, c.exitSignal) << run.err;

    const auto found = reports(dir.path() / "data");
    ASSERT_EQ(found.size(), 1u) << run.err;
    EXPECT_TRUE(filesIn(dir.path() / "data" / platform::CrashHandler::kFolder, ".tmp").empty());
    const std::string text = readWholeFile(found[0]);
    const auto report = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(report.is_object()) << text;
    EXPECT_EQ(report["version"], ZORBLY_VERSION);
    EXPECT_NE(report["build"].get<std::string>().find("build-id"), std::string::npos);
    EXPECT_EQ(report["signal"], c.reportSignal);
    EXPECT_NE(report["reason"].get<std::string>().find(c.reason), std::string::npos);
    EXPECT_TRUE(report["symbolised"].get<bool>());

    // The crashing function is named, with its own source file and line.
    bool named = false;
    for (const auto& f : report["frames"])
        if (f.value("function", "").find("CrashForTest") != std::string::npos) {
            named = true;
            EXPECT_TRUE(f.value("file", "").ends_with("app/main.cpp")) << f.dump();
            EXPECT_GT(f.value("line", 0), 0);
        }
    EXPECT_TRUE(named) << report["frames"].dump(1);

    const auto& log = report["log"];
    ASSERT_FALSE(log.empty());
    EXPECT_LE(log.size(), 100u);
    EXPECT_EQ(log.back(), std::string("Crash for test: ") + c.kind);
    EXPECT_FALSE(report["screen"].get<std::string>().empty());
    ASSERT_TRUE(report["game"].is_object());
    EXPECT_EQ(report["game"]["kind"], "savedGame");
    const auto game =
        nlohmann::json::parse(report["game"]["data"].get<std::string>(), nullptr, false);
    ASSERT_TRUE(game.is_object());
    EXPECT_FALSE(game["blocks"].empty()) << game.dump();
    // The replay of the game in progress, up to its last shot.
    ASSERT_TRUE(report["replay"].is_string()) << text;
    app::Replay replay;
    std::string why;
    ASSERT_TRUE(app::parseReplay(report["replay"].get<std::string>(), replay, why)) << why;
    std::vector<int> shots;
    for (const auto& l : replay.lines)
        if (l.kind == "shot") shots.push_back(l.col);
    EXPECT_EQ(shots, (std::vector<int>{1, 2}));

    // Nothing that identifies the device.
    const std::string deviceId = readWholeFile(dir.path() / "data" / "device-id");
    const std::string machineId = readWholeFile("/etc/machine-id");
    for (const std::string& id : {deviceId, machineId}) {
        const std::string trimmed = id.substr(0, id.find_first_of("\r\n"));
        if (!trimmed.empty()) {
            EXPECT_EQ(text.find(trimmed), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashReportKinds,
                         ::testing::Values(CrashCase{"segv", SIGSEGV, "SIGSEGV", "fatal signal"},
                                           CrashCase{"abort", SIGABRT, "SIGABRT", "fatal signal"},
                                           CrashCase{"fpe", SIGFPE, "SIGFPE", "fatal signal"},
                                           CrashCase{"throw", SIGABRT, "terminate",
                                                     "uncaught exception: crash for test"}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST(CrashReportDelivery, NextStartSendsTheReportOnceAfterAFailedPost) {
    testing_support::ScratchFolder dir;
    const fs::path data = dir.path() / "data";
    std::string id = "0123456789abcdef0123456789abcdef";
    if (platform::CrashHandler::available()) {
        crash(dir.path(), "segv");
        const auto found = reports(data);
        ASSERT_EQ(found.size(), 1u);
        id = nlohmann::json::parse(readWholeFile(found[0]))["id"];
    } else {
        writeReport(data, id);
    }

    // Without an endpoint the report stays where it is.
    {
        RunningGame game(data, configWithEndpoint(dir.path(), ""));
        EXPECT_EQ(game.finish(), 0);
    }
    ASSERT_EQ(reports(data).size(), 1u);

    LoopbackCollector collector;
    collector.failWith(500);
    collector.plan({Mode::Fail}, Mode::Accept);
    const fs::path config = configWithEndpoint(dir.path(), collector.url());
    {
        RunningGame game(data, config);
        ASSERT_TRUE(waitUntil([&] { return collector.events().size() == 1; }));
        ASSERT_TRUE(waitUntil([&] {
            return reports(data).empty() && filesIn(data / "crash-queue", ".jsonl").empty();
        }));
        EXPECT_EQ(game.finish(), 0);
    }
    EXPECT_EQ(collector.requests(), 2);
    EXPECT_EQ(collector.repeats(), 0);
    const auto event = collector.events().at(0);
    EXPECT_EQ(event["name"], "crash_report");
    EXPECT_EQ(event["id"], "crash-" + id);
    EXPECT_EQ(event["device"], "");
    const auto report = nlohmann::json::parse(event["params"]["report"].get<std::string>());
    EXPECT_EQ(report["id"], id);

    // Sent is sent: the next start has nothing to send.
    {
        RunningGame game(data, config);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(game.finish(), 0);
    }
    EXPECT_EQ(collector.requests(), 2);
}

TEST(CrashReportDelivery, DamagedOrHugeReportsAreSetAsideAtStart) {
    testing_support::ScratchFolder dir;
    const fs::path data = dir.path() / "data";
    const fs::path folder = data / platform::CrashHandler::kFolder;
    writeReport(data, "00000000000000000000000000000001");
    std::ofstream(folder / "crash-2-torn.json") << R"({"format":1,"id":"00000000000000)";
    std::ofstream(folder / "crash-3-other.json") << R"({"format":7,"id":"x"})";
    {
        std::ofstream huge(folder / "crash-4-huge.json");
        huge << R"({"format":1,"id":"00000000000000000000000000000004","log":[")";
        huge << std::string(3 << 20, 'x') << "\"]}";
    }
    std::ofstream(folder / ".00000000000000000000000000000005.tmp") << R"({"format":1,)";

    LoopbackCollector collector;
    const fs::path config = configWithEndpoint(dir.path(), collector.url());
    const auto run = GameProcess::run(dir.path(), "wait 0.5\n", {"--config", config.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(waitUntil([&] { return reports(data).empty(); }));
    EXPECT_EQ(filesIn(folder, ".damaged").size(), 4u);
    for (const char* name : {"crash-2-torn.json", "crash-3-other.json", "crash-4-huge.json"})
        EXPECT_NE(run.err.find(std::string("Crash reports: ") + name), std::string::npos)
            << name << "\n"
            << run.err;
    EXPECT_NE(run.err.find("too large"), std::string::npos);
}

}  // namespace
