// The loading scene's gate: consent, the remote configuration and its time-out, and the
// store's version check both ways, through the driver as automation sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "analytics/RemoteConfigManager.h"
#include "app/Driver.h"
#include "app/Game.h"
#include "app/LoadingMerge.h"
#include "app/SceneLoader.h"
#include "core/Hook.h"
#include "core/IConsent.h"
#include "engine/App.h"
#include "engine/World.h"
#include "engine/ui/Widgets.h"
#include "support/GameProcess.h"
#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

namespace {

using app::StartupGate;
using Phase = StartupGate::Phase;

// Each case runs with consent at once and with consent at 10 s, since the gate counts its limits
// from the start and not from the consent. A finished configuration opens the gate after 2 s, an
// unfinished one after 4 s.
TEST(StartupGate, WaitsForConsentThenTheRemoteConfiguration) {
    const float dt = 1.f / 60;
    struct Case {
        const char* name;
        bool remoteFinished;
        float opensAfter;  // seconds after consent, which comes at 0 or at 10 s
    } const cases[] = {{"finished", true, 2.f}, {"never finished", false, 4.f}};
    for (const Case& c : cases) {
        for (float consentAt : {0.f, 10.f}) {
            StartupGate g;
            float t = 0;
            // With consentAt 0 this loop makes no step, so the phase check after it also proves
            // that a fresh gate begins in Consent. With 10 it runs far past both limits and the
            // gate must still hold.
            while (t + dt <= consentAt) {
                g.Step(dt, true, c.remoteFinished, false);
                t += dt;
            }
            EXPECT_EQ(g.phase(), Phase::Consent) << c.name;
            int frames = 0;
            // The cap of 1000 frames is about 16.7 s, well past the 4 s limit, so a gate that
            // stays shut fails the assertion below instead of hanging the test.
            while (g.phase() != Phase::Open && frames < 1000) {
                // A true result from Step is the signal to start the store check. The last
                // argument is false here, so it must not come, not even on the frame that opens
                // the gate.
                EXPECT_FALSE(g.Step(dt, false, c.remoteFinished, false));
                ++frames;
            }
            ASSERT_EQ(g.phase(), Phase::Open) << c.name;
            if (consentAt > 0) {
                // The limits count from the start: once consent is given it opens at once.
                EXPECT_EQ(frames, 1) << c.name;
            } else {
                // The timer may pass the limit by less than two frames, which leaves room for the
                // rounding that summing 1/60 brings.
                EXPECT_GT(g.timer(), c.opensAfter) << c.name;
                EXPECT_LT(g.timer(), c.opensAfter + 2 * dt) << c.name;
            }
        }
    }
}

// The store check is asked for once: Step returns true on the frame it enters VersionCheck, then
// false while the answer is outstanding. VersionChecked is what moves the gate on, to the panel or
// to the open game.
TEST(StartupGate, AskedVersionCheckDecides) {
    for (bool update : {false, true}) {
        StartupGate g;
        bool started = false;
        // 200 frames are about 3.3 s, enough for the 2 s a finished configuration takes.
        for (int i = 0; i < 200 && !started; ++i) started = g.Step(1.f / 60, false, true, true);
        ASSERT_TRUE(started);
        EXPECT_EQ(g.phase(), Phase::VersionCheck);
        // One step of 10 s is longer than either start limit, so this shows that the version check
        // has no time-out of its own in the gate and that the request is not made twice.
        EXPECT_FALSE(g.Step(10, false, true, true));  // held while the page comes
        EXPECT_EQ(g.phase(), Phase::VersionCheck);
        g.VersionChecked(update);
        EXPECT_EQ(g.phase(), update ? Phase::UpdatePanel : Phase::Open);
    }
}

TEST(StartupGate, StorePageVersions) {
    // Puts each version in its own span, back to back, the way the table needs them. The last row
    // of the table passes a bare fragment instead, to show how little of the markup the search
    // depends on.
    auto page = [](std::initializer_list<const char*> versions) {
        std::string p = "<html>";
        for (const char* v : versions) p += std::string("<span class=\"htlgb\">") + v + "</span>";
        return p;
    };
    struct Case {
        std::string page;
        const char* running;
        bool update;
    } const cases[] = {
        {page({"1.2.3"}), "1.2.3", false},
        {page({"1.2.4"}), "1.2.3", true},
        {page({"1.2.3", "1.2.4"}), "1.2.3", true},
        {page({"1.2"}), "1.2", false},
        {page({"1.3"}), "1.2", true},
        {page({"1.3", "1.2.3"}), "1.2.3", false},  // three digits first: two are not looked at
        {page({"1.10.2"}), "1.10.1", false},       // two-digit parts never match
        {"", "1.2.3", false},
        {"htlgb\">9.9.9</s", "1.2.3", true},
    };
    // The page is printed on failure because the rows have no names. Note the row listing 1.2.3
    // and 1.2.4: one entry that differs from the running version is enough, even when the running
    // one is listed too.
    for (const Case& c : cases)
        EXPECT_EQ(app::StoreOffersOtherVersion(c.page, c.running), c.update) << c.page;
}

// A pending consent as a consent form would hold it.
struct PendingConsent : IConsent {
    // Read anew on each call, so a test that keeps the shared pointer can end the wait in the
    // middle of a run by clearing it.
    bool pending = true;
    bool WaitForConsent() override { return pending; }
};

// Runs a whole headless game behind the loading scene. A test calls start() first, then changes
// the game's world through in(), lets time pass with run() and reads the outcome from dump().
class Startup : public ::testing::Test {
  protected:
    void start(const std::string& storePage = "") {
        dir = testing_support::makeTempFolder();
        std::string versionCheck;
        if (!storePage.empty()) {
            // The page is captured by value because the handler answers requests after start() has
            // returned, when the caller's temporary string is gone. The route names the path
            // alone; the query in the address below plays no part in the match.
            server.server().Get("/store/apps/details",
                                [storePage](const httplib::Request&, httplib::Response& res) {
                                    res.set_content(storePage, "text/html");
                                });
            server.start();
            versionCheck = server.url("/store/apps/details?id=com.example.zorbly&hl=en");
        }
        // The configuration must be on disk before the game is made, since the game is handed just
        // its path.
        auto config = dir / "config.json";
        std::ofstream(config)
            << nlohmann::json{{"store",
                               {{"appPage", "https://store.example.com/store/apps/details?id={0}"},
                                {"appId", "com.example.zorbly"},
                                {"versionCheck", versionCheck}}},
                              {"policy", {{"supportMail", "support@example.com"}}}}
                   .dump();
        app::GameOptions go;
        go.clock = 1798106400;  // 2026-12-24T10:00:00Z: never the real date
        go.dataDir = (dir / "data").string();
        go.configFile = config.string();
        go.services = false;
        go.loadingScene = true;
        go.tutorialDone = true;
        game = app::makeHeadlessGame(go, 3);
        // The driver works on this game and writes to out and err, so all three have to outlive
        // it.
        driver = std::make_unique<app::Driver>(*game, out, err);
        app::registerGameCommands(*driver);
    }
    ~Startup() override {
        // The order matters. Left to the members' own destruction, out and err would go before the
        // driver that was given them. The game goes before the folder is deleted, as its data lies
        // in there.
        driver.reset();
        game.reset();
        std::filesystem::remove_all(dir);
    }
    nlohmann::json dump() {
        // Scripts run earlier may have left output in the stream. Emptying it first leaves one
        // JSON document to parse.
        out.str("");
        EXPECT_EQ(driver->execute("dump"), "");
        return nlohmann::json::parse(out.str());
    }
    // Runs one command per line and expects the driver's exit status 0. What the commands print
    // stays in out until the next dump() empties it.
    void run(const std::string& script) {
        std::istringstream in(script);
        EXPECT_EQ(driver->run(in), 0) << err.str();
    }
    template <class F>
    auto in(F f) {
        // The scope makes the game's world current while f runs, so that services provided and
        // managers looked up inside f are those of this game and not of the test.
        engine::World::Scope s(game->world());
        return f();
    }
    // Let frames pass until the phase is `phase` (the store page comes from a worker).
    bool waitPhase(const std::string& phase) {
        // At most 300 rounds of 0.05 s, which is 15 s of game time. Once the game is open the dump
        // has no startup entry, so "open" is recognised by its absence.
        for (int i = 0; i < 300; ++i) {
            auto d = dump();
            if (d.contains("startup") && d["startup"]["phase"] == phase) return true;
            if (!d.contains("startup") && phase == "open") return true;
            run("wait 0.05");
            // Game time runs ahead of real time here. The short real sleep gives the worker a
            // chance to fetch the page before the rounds are used up.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::filesystem::path dir;
    testing_support::LoopbackServer server;
    std::unique_ptr<engine::App> game;
    std::unique_ptr<app::Driver> driver;
    std::ostringstream out, err;
};

TEST_F(Startup, ConsentHoldsTheGameAsLongAsItTakes) {
    start();
    auto consent = std::make_shared<PendingConsent>();
    in([&] {
        core::provide<IConsent>(consent);
        return 0;
    });
    // Ten seconds are more than both configuration limits, so nothing but the consent can be
    // holding the game.
    run("wait 10");
    auto d = dump();
    ASSERT_TRUE(d.contains("startup"));
    EXPECT_EQ(d["startup"]["phase"], "consent");
    EXPECT_TRUE(d["popups"].empty());
    EXPECT_FALSE(d.contains("bar"));
    consent->pending = false;
    // The limits ran out during the wait, so 0.1 s is enough to open the gate. The further second
    // lets the Home popup appear.
    run("wait 0.1\nwait 1");
    d = dump();
    EXPECT_FALSE(d.contains("startup"));
    ASSERT_FALSE(d["popups"].empty());
    EXPECT_EQ(d["popups"][0], "Home");
}

TEST_F(Startup, RemoteConfigurationOrItsTimeOut) {
    // Nothing sets isFinish in this test, so the gate can open by the 4 s limit alone. The waits
    // add up to 1, 3 and 4.1 s.
    start();
    run("wait 1");
    auto d = dump();
    ASSERT_TRUE(d.contains("startup"));
    EXPECT_EQ(d["startup"]["phase"], "remoteConfig");
    EXPECT_GT(d["startup"]["progress"].get<double>(), 0.0);
    run("wait 2");  // 3 s: not finished, so it waits on to 4 s
    EXPECT_TRUE(dump().contains("startup"));
    run("wait 1.1");
    EXPECT_FALSE(dump().contains("startup"));
}

TEST_F(Startup, FinishedConfigurationOpensAfterTwoSeconds) {
    start();
    in([] {
        RemoteConfigManager::instance().isFinish = true;
        return 0;
    });
    // The two waits stop at 1.9 and 2.1 s, on either side of the 2 s limit.
    run("wait 1.9");
    EXPECT_TRUE(dump().contains("startup"));
    run("wait 0.2");
    EXPECT_FALSE(dump().contains("startup"));
}

TEST_F(Startup, TheLoadingScreenMergesBlocksAndShowsATipClearOfTheRest) {
    start();
    // Each merge: the pair, then the block they made; the next pair is one number up.
    std::vector<std::pair<int, bool>> seen;
    for (int i = 0; i < 150; ++i) {
        run("wait 0.0166667");
        in([&] {
            auto* loading = engine::World::require().canvas().child("Loading");
            auto* show = loading ? dynamic_cast<app::LoadingMerge*>(loading->child("LoadingMerge"))
                                 : nullptr;
            if (!show) return 0;
            std::pair<int, bool> now{show->pairIndex(), show->merged()};
            if (seen.empty() || seen.back() != now) seen.push_back(now);
            return 0;
        });
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<int, bool>>{{0, false}, {0, true}, {1, false}, {1, true}}));
    in([] {
        auto* loading = engine::World::require().canvas().child("Loading");
        auto* tip = dynamic_cast<engine::Label*>(loading->child("Tip"));
        if (!tip) {
            ADD_FAILURE() << "no tip";
            return 0;
        }
        const auto& tips = app::SceneLoader::Tips();
        EXPECT_NE(std::find(tips.begin(), tips.end(), tip->text), tips.end()) << tip->text;
        // Top to bottom, nothing on another's rectangle.
        std::vector<engine::Rect> rows;
        for (const char* name : {"Logo", "LoadingMerge", "Progress", "Tip", "Version"})
            rows.push_back(static_cast<engine::UINode*>(loading->child(name))->canvasRect());
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_LE(rows[i].y + rows[i].h, rows[i - 1].y) << i;
        return 0;
    });
}

TEST_F(Startup, StoreListingTheRunningVersionOpensTheGame) {
    start(std::string("<span class=\"htlgb\">") + ZORBLY_VERSION + "</span>");
    in([] {
        RemoteConfigManager::instance().isFinish = true;
        // This flag makes the gate ask the store before it opens. Without it the page served by
        // start() would have no say in the result.
        RemoteConfigManager::instance().ShouldForceUpdate = true;
        return 0;
    });
    run("wait 2.1");
    ASSERT_TRUE(waitPhase("open"));
    run("wait 1");
    auto popups = dump()["popups"];
    ASSERT_FALSE(popups.empty());
    EXPECT_EQ(popups[0], "Home");
}

TEST_F(Startup, StoreOfferingAnotherVersionShowsTheUpdatePanel) {
    start("<span class=\"htlgb\">9.9.9</span>");
    in([] {
        RemoteConfigManager::instance().isFinish = true;
        RemoteConfigManager::instance().ShouldForceUpdate = true;
        return 0;
    });
    run("wait 2.1");
    ASSERT_TRUE(waitPhase("updatePanel"));
    run("wait 10");
    auto d = dump();
    EXPECT_EQ(d["startup"]["phase"], "updatePanel");
    EXPECT_TRUE(d["popups"].empty());
    // The panel says what it is, and the wordmark stands above it, not across its edge.
    in([] {
        auto* loading = engine::World::require().canvas().child("Loading");
        auto* panel = static_cast<engine::UINode*>(loading->child("ForceUpdate"));
        auto* logo = static_cast<engine::UINode*>(loading->child("Logo"));
        auto* title = dynamic_cast<engine::Label*>(panel->child("Title"));
        EXPECT_TRUE(title && !title->text.empty());
        const engine::Rect p = panel->canvasRect(), l = logo->canvasRect();
        EXPECT_GE(l.y, p.y + p.h) << "the logo straddles the panel's top edge";
        for (const char* name : {"LoadingMerge", "Tip", "Progress"})
            EXPECT_FALSE(loading->child(name)->activeSelf()) << name << " under the panel";
        return 0;
    });
    run("tap Loading/ForceUpdate/OnUpdateClicked");
    EXPECT_EQ(dump()["opened"],
              nlohmann::json::array(
                  {"https://store.example.com/store/apps/details?id=com.example.zorbly"}));
}

}  // namespace

// The skin a player chose comes back on the next start through the loading scene, which is
// how a window always starts.
TEST(StartupSkin, TheChosenSkinSurvivesARelaunchThroughTheLoadingScene) {
    const auto dir = testing_support::makeTempFolder();
    // Two separate processes share the folder, so the skin can reach the second through the saved
    // settings alone. The first one starts without the loading scene, the second with it.
    auto first = testing_support::GameProcess::run(
        dir, "setting finishTutorial int 1\nsetting currentSkin text Dark\nquit\n");
    ASSERT_EQ(first.status, 0) << first.err;
    auto again =
        testing_support::GameProcess::run(dir, "wait 3\ndump\nquit\n", {"--loading-scene"});
    ASSERT_EQ(again.status, 0) << again.err;
    // Searches the plain text, so other output around the dump does no harm. A failure prints the
    // first 400 characters.
    EXPECT_NE(again.out.find("\"skin\":\"Dark\""), std::string::npos) << again.out.substr(0, 400);
    std::filesystem::remove_all(dir);
}

// The window's own start, on SDL's dummy video and sound drivers: what only the window path
// builds (the sound clips' cache, the window, its renderer) runs up to the first frame, which
// no headless run reaches.
TEST(WindowStart, TheWindowPathReachesItsFirstFrame) {
    testing_support::ScratchFolder dir;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (!v.starts_with("SDL_VIDEODRIVER=") && !v.starts_with("SDL_AUDIODRIVER=") &&
            !v.starts_with("ASAN_OPTIONS="))
            env.emplace_back(v);
    }
    // The leak check would count the video driver's own allocations; this is about the start.
    env.insert(env.end(),
               {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
    std::vector<std::string> args = {ZORBLY_BINARY, "--quit-after-first-frame", "--data-dir",
                                     (dir.path() / "data").string()};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, (dir.path() / "err.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, ZORBLY_BINARY, &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    const std::string err = testing_support::readWholeFile(dir.path() / "err.txt");
    ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws) << ": " << err;
    EXPECT_EQ(WEXITSTATUS(ws), 0) << err;
}
