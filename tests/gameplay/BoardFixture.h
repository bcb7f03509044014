#pragma once
// A headless game with its own data folder, driven like the automation driver drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/DataCommands.h"
#include "app/Driver.h"
#include "app/Game.h"
#include "engine/App.h"
#include "engine/Camera.h"
#include "engine/Random.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "platform/DataFolder.h"
#include "platform/SettingsStore.h"
#include "screens/StateManager.h"

inline std::string pow2(int e) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", std::ldexp(1.0, e));
    return buf;
}

class Board {
  public:
    /// Where every fixture world's wall clock starts: 2026-12-24T10:00:00Z.
    static constexpr int64_t kClock = 1798106400;
    /// `setupBeforeStart` runs before the scene's first frame (stored settings to restore from).
    /// `tutorialDone`: the profile has finished the tutorial (a new one starts with it).
    /// `configFile`: the configuration file in place of the shipped one.
    explicit Board(uint64_t seed = 7, bool tapToPlay = true, std::string dir = "",
                   std::string setupBeforeStart = "", bool tutorialDone = true,
                   std::string configFile = "") {
        keep_ = !dir.empty();
        dir_ = keep_ ? std::filesystem::path(dir)
                     : std::filesystem::temp_directory_path() /
                           ("zorbly-board-" + std::to_string(::getpid()) + "-" +
                            std::to_string(counter()++));
        if (!keep_) std::filesystem::remove_all(dir_);
        if (!setupBeforeStart.empty()) preset(setupBeforeStart);
        app::GameOptions go;
        go.dataDir = dir_.string();
        go.tutorialDone = tutorialDone;
        go.configFile = std::move(configFile);
        // No test reads the real date: the world's wall clock starts at a fixed time.
        go.clock = kClock;
        app_ = app::makeHeadlessGame(go, seed);
        driver_ = std::make_unique<app::Driver>(*app_, out_, err_);
        app::registerGameCommands(*driver_);
        run("wait 0.3");
        // A profile that finished the tutorial starts at home, under the day's popup when one
        // is due; these games start from the board, as a player does who closes that popup
        // and presses play, or the Time button to go on in Time.
        if (topPopup() != "" && topPopup() != "Home") run("closeall\nwait 0.5");
        if (topPopup() == "Home") {
            bool time = false;
            {
                engine::World::Scope s(app_->world());
                time = GameManager::instance().gameMode == Gamemode::Time;
            }
            waitForInput();
            run(std::string("tap Home/") + (time ? "OnChallengeUnlockClicked" : "OnPlayClicked") +
                "\nwait 0.5");
        }
        if (tapToPlay) run("taptoplay");
        run("dump");  // drain the start-up sounds
    }
    ~Board() {
        driver_.reset();
        app_.reset();
        if (!keep_) std::filesystem::remove_all(dir_);
    }
    /// Write stored settings into the data folder before a game starts there.
    void preset(const std::string& lines) {
        engine::AppOptions ao;
        ao.headless = true;
        engine::App tmp(ao);
        engine::World::Scope scope(tmp.world());
        platform::DataFolder::set(dir_);
        std::ostringstream out;
        std::istringstream in(lines);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::vector<std::string> w;
            std::string x;
            while (words >> x) w.push_back(x);
            // Texts may hold spaces: everything after the kind is the value.
            if (w.size() > 3 && w[0] == "setting" && w[2] == "text") {
                auto pos = line.find(" text ");
                w = {w[0], w[1], w[2], line.substr(pos + 6)};
            }
            std::string error;
            ASSERT_TRUE(app::runDataCommand(w, out, error)) << line;
            ASSERT_EQ(error, "") << line;
        }
        platform::useSettings(nullptr);
    }
    void run(const std::string& script) {
        std::istringstream in(script);
        std::string line;
        while (std::getline(in, line)) {
            std::string e = driver_->execute(line);
            ASSERT_EQ(e, "") << "command: " << line;
        }
    }
    /// Run one command and answer its error ("" on success).
    std::string tryRun(const std::string& line) { return driver_->execute(line); }
    /// The stored value of a key as `get` prints it (a JSON value).
    std::string get(const std::string& key) {
        std::ostringstream out;
        std::string error;
        engine::World::Scope s(app_->world());
        app::runDataCommand({"get", key}, out, error);
        auto j = nlohmann::json::parse(out.str(), nullptr, false);
        return j.is_object() ? j["value"].dump() : "?";
    }
    void setPause(bool paused) {
        engine::World::Scope s(app_->world());
        GameManager::instance().isPause = paused;
    }
    /// End the game as a lost game does, without building a full board.
    void forceEnd() {
        engine::World::Scope s(app_->world());
        GameManager::instance().Die();
    }
    /// Run `f` inside the game's world (for calls no driver command makes) and answer what
    /// it answers.
    template <class F>
    decltype(auto) inWorld(F&& f) {
        engine::World::Scope s(app_->world());
        return f();
    }
    /// Reseed so that the next shot's new highest number asks for a rating before its praise:
    /// the landing draws the number after the waiting one, then the rating's chance (> 0.5).
    void reseedForRating() {
        uint64_t seed = 1;
        auto secondDraw = [](uint64_t s) {
            engine::Random r(s);
            r.value();
            return r.value();
        };
        while (secondDraw(seed) <= 0.5f) ++seed;
        inWorld([seed] { GameManager::instance().play.rng.seed(seed); });
    }
    engine::App& app() { return *app_; }
    app::Driver& driver() { return *driver_; }
    /// What the commands printed so far; cleared.
    std::string takeOutput() {
        std::string s = out_.str();
        out_.str("");
        return s;
    }
    nlohmann::json dump() {
        engine::World::Scope s(app_->world());
        return driver_->dump();
    }
    /// The top popup's name, "" when none shows.
    std::string topPopup() {
        engine::World::Scope s(app_->world());
        return StateManager::instance()->CurrentPopupName();
    }
    /// Run frames until the input shield of a popup that moved is down, so a tap lands.
    void waitForInput() {
        engine::World::Scope s(app_->world());
        driver_->runUntil([] { return !StateManager::instance()->IsShieldEnabled(); }, 2.f);
    }

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
    bool keep_ = false;
    std::ostringstream out_, err_;
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<app::Driver> driver_;
};

/// Script lines that fill `rows` cells of `col` from row 0, no two neighbours equal (columns
/// of opposite `shift`, 0 and 5, stand side by side without a merge either).
inline std::string fullColumn(int col, int rows, int shift) {
    std::string s;
    for (int r = 0; r < rows; ++r) {
        int e = 1 + (r * 2 + col + shift) % 11;
        s += "cell " + std::to_string(col) + " " + std::to_string(r) + " " +
             std::to_string(1 << e) + "\n";
    }
    return s;
}

/// Every column full but the last, whose row 6 is the board's last free cell.
inline std::string oneCellFromLost() {
    return fullColumn(0, 7, 0) + fullColumn(1, 7, 5) + fullColumn(2, 7, 0) + fullColumn(3, 7, 5) +
           fullColumn(4, 6, 0);
}

/// Press and release on a cell of the board, where the player's finger would be.
inline std::string tapCell(Board& b, int col, int row) {
    const double holder = b.dump()["holderY"].get<double>();
    engine::Camera cam;
    const engine::Vec2 c = cam.worldToCanvas(
        {GameManager::GetBlockX(col), static_cast<float>(holder) - GameManager::GetBlockY(row)});
    const std::string at =
        std::to_string(c.x) + " " + std::to_string(engine::Camera::kRefHeight - c.y);
    return "press " + at + "\nrelease " + at;
}
