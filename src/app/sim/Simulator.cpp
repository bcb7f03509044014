#include "app/sim/Simulator.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/Driver.h"
#include "app/Game.h"
#include "app/sim/GameControl.h"
#include "engine/App.h"
#include "gameplay/Block.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "screens/ScreenCommands.h"
#include "screens/StateManager.h"

namespace app::sim {

namespace fs = std::filesystem;

uint64_t gameSeed(uint64_t runSeed, int index) {
    return runSeed * 1000003ull + static_cast<uint64_t>(index);
}

const char* endName(GameEnd e) {
    switch (e) {
        case GameEnd::Over:
            return "over";
        case GameEnd::Capped:
            return "capped";
        case GameEnd::Stalled:
            return "stalled";
        case GameEnd::Broken:
            return "broken";
    }
    return "?";
}

namespace {

/// The same limit the driver's "settle" gives a move.
constexpr float kSettleLimit = 120.f;
/// Releases in a row that fire nothing before the game counts as stalled.
constexpr int kMaxUnfired = 3;
/// Popup rounds one settle may decline before it gives up.
constexpr int kMaxPopupRounds = 64;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

std::string numText(double v) {
    if (v == -1) return "inf";
    if (v >= 1 && v < 9.007199254740992e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    int e;
    double m = std::frexp(v, &e);
    if (m == 0.5) return "2^" + std::to_string(e - 1);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

constexpr double kInfinite = 0x1p309;  // the infinite block's stand-in, as highestNum holds it

/// The quick look at the board after every shot: each cell's node shows it, no column has a
/// gap and nothing lies below row 6. Sets `largest` to the largest number on the board.
bool boardInOrder(const GameManager& gm, double& largest) {
    const gameplay::Board& board = gm.play.board;
    largest = 0;
    for (int c = 0; c < Constant::MAX_COLLUMN; ++c) {
        bool empty = false;
        for (int r = 0; r < Constant::MAX_ROW; ++r) {
            const gameplay::Cell& b = board.at(c, r);
            const Block* node = gm.blocks[c][r];
            if (b.empty()) {
                if (node) return false;
                empty = true;
                continue;
            }
            if (empty || r > gameplay::Board::kLastRow || !node || node->isCoin != b.diamond)
                return false;
            if (b.diamond) continue;
            if (node->num != b.num) return false;
            largest = std::max(largest, b.num == -1 ? kInfinite : b.num);
        }
    }
    return true;
}

/// One game in its own world, played shot by shot.
class GamePlayer {
  public:
    GamePlayer(const SimOptions& o, int index, const std::string& folder, GameResult& r)
        : opt_(o), r_(r), bot_(o.bot, gameSeed(o.seed, index)) {
        r_.index = index;
        r_.seed = gameSeed(o.seed, index);
        GameOptions go;
        go.seed = r_.seed;
        go.dataDir = folder;
        // Settings live and die with the world; a database per game would only cost time.
        go.memorySettings = true;
        go.services = false;
        go.tutorialDone = true;
        // A fixed date, so a report reproduces on any day (2026-12-24T10:00:00Z).
        go.clock = 1798106400;
        app_ = makeHeadlessGame(go, r_.seed);
        driver_ = std::make_unique<Driver>(*app_, sink_, sink_);
    }

    void play() {
        engine::World::Scope scope(app_->world());
        gm_ = GameManager::TryInstance();
        shm_ = ShootManager::TryInstance();
        sm_ = StateManager::instance();
        if (!gm_ || !shm_) {
            fail(0, "the game scene has no board");
            return;
        }
        gm_->SetFrameless(!opt_.frames);
        declinePopups(sm_);
        setMode(*gm_, opt_.mode);
        startNextGame(*gm_);
        if (!settle()) {
            fail(0, "the new game did not settle within 120 s of game time");
            return;
        }
        lastBot_ = prevBot_ = shm_->botLimit;
        lastTop_ = prevTop_ = shm_->topLimit;
        const double start = clock();
        int unfired = 0;
        for (;;) {
            if (opt_.mode == Gamemode::Time && opt_.think > 0) {
                runFor(opt_.think);
                if (!settle()) {
                    fail(r_.shots, "the board did not settle within 120 s while the bot thought");
                    break;
                }
            }
            if (gameOver(*gm_)) break;
            if (r_.shots >= opt_.maxShots) {
                r_.end = GameEnd::Capped;
                break;
            }
            int col = bot_.chooseColumn(*gm_);
            if (col < 0) break;  // nothing accepts the waiting block
            if (!shoot(col)) {
                if (++unfired >= kMaxUnfired) {
                    r_.end = GameEnd::Stalled;
                    break;
                }
                if (!settle()) {
                    fail(r_.shots, "the board did not settle within 120 s after a refused shot");
                    break;
                }
                continue;
            }
            unfired = 0;
            ++r_.shots;
            if (!settle()) {
                fail(r_.shots, "the board did not settle within 120 s of game time");
                break;
            }
            if (opt_.afterShot) opt_.afterShot(*gm_, r_.index, r_.shots);
            if (!check(r_.shots)) {
                r_.end = GameEnd::Broken;
                break;
            }
        }
        r_.gameSeconds = clock() - start;
        r_.score = gm_->play.score;
        r_.highestNum = gm_->play.highestNum;
        // Serve what the end of the game opens (so its popups are counted), declining all; an
        // interstitial may come first, and the offers after it.
        if (r_.end == GameEnd::Over) settleToEnd();
        static const char* kNames[] = {"RateUs", "Compliment", "DoubleChance", "AdBreak"};
        for (int i = 0; i < 4; ++i)
            if (int n = gm_->PopupsAsked()[i]) r_.requested[kNames[i]] = n;
    }

  private:
    void fail(int shot, std::string what) {
        r_.violations.push_back({r_.index, shot, std::move(what)});
        r_.end = GameEnd::Broken;
    }

    void sample() {
        if (!sm_) return;
        const auto& showing = sm_->ShowingPopups();
        if (showing == showing_) return;
        for (GameState* p : showing)
            if (std::find(showing_.begin(), showing_.end(), p) == showing_.end())
                ++r_.opened[p->name()];
        showing_ = showing;
    }

    /// Game seconds so far.
    double clock() const { return app_->world().time.time; }

    /// One frame of play, never past the next timed end (a wait, a tween, and with frames in
    /// Time mode the next fixed step, which sinks the board): a step's game time is then its
    /// animations' lengths in either mode. With frames a frame is at most 1/60 s; without,
    /// the clock goes from one timed end straight to the next.
    void frame(double most) {
        engine::World& w = app_->world();
        const double a = w.scheduler.nextDue(w.time.timeScale);
        const double b = w.tweens.nextDue(w.time.timeScale);
        double due = a < 0 ? b : b < 0 ? a : std::min(a, b);
        // Without frames the world runs the fixed steps inside a frame at their own times.
        if (opt_.frames && opt_.mode == Gamemode::Time && w.time.timeScale > 0) {
            const double fixed = std::max(0.0, engine::Time::kFixedStep - w.time.fixedAccumulator) /
                                 w.time.timeScale;
            due = due < 0 ? fixed : std::min(due, fixed);
        }
        // Nothing timed: something waits on frames themselves, which get a frame's time.
        double dt = due < 0 ? Driver::kFrame : due + 1e-6;
        dt = std::min(
            {dt, most,
             static_cast<double>(opt_.frames ? Driver::kFrame : engine::Time::kMaxDeltaTime)});
        if (opt_.frames)
            app_->step(static_cast<float>(dt));
        else  // only the Time board has a rule on the fixed step
            w.leap(static_cast<float>(dt), opt_.mode == Gamemode::Time);
        sample();
    }

    template <class Pred>
    bool runUntil(Pred done, float maxSeconds) {
        auto& t = app_->world().time;
        const double end = t.time + maxSeconds, realEnd = t.unscaledTime + maxSeconds;
        while (!done()) {
            if (t.time >= end || t.unscaledTime >= realEnd) return false;
            frame(std::min(end - t.time, realEnd - t.unscaledTime) + 2e-6);
        }
        return true;
    }

    /// As the driver's "wait": game time, or real time while the clock stands still.
    void runFor(float seconds) {
        auto& t = app_->world().time;
        const double end = t.time + seconds - 1e-6, realEnd = t.unscaledTime + seconds - 1e-6;
        while (t.time < end && t.unscaledTime < realEnd)
            frame(std::min(end - t.time, realEnd - t.unscaledTime) + 2e-6);
    }

    /// Run until the board and screens rest, declining every popup that opens meanwhile.
    bool settle() {
        auto ready = [this] {
            if (sm_ && !sm_->ShowingPopups().empty()) return screensAtRest();
            return atRest(*gm_);
        };
        for (int round = 0; round < kMaxPopupRounds; ++round) {
            if (!runUntil(ready, kSettleLimit)) return false;
            if (sm_ && !sm_->ShowingPopups().empty()) {
                // The result screen ends the game: its numbers are the report's.
                GameState* top = sm_->ShowingPopups().back();
                if (top->name() == "End") return true;
                declinePopups(sm_);
                // Give the popup the time its answer takes (a claim closes after a moment).
                runUntil(
                    [this, top] {
                        return sm_->ShowingPopups().empty() || sm_->ShowingPopups().back() != top;
                    },
                    kSettleLimit);
                continue;
            }
            if (!standIn(*gm_)) return true;
        }
        return false;
    }

    /// Settle until the result screen shows, or nothing more opens.
    void settleToEnd() {
        for (int round = 0; round < 8; ++round) {
            if (!settle()) return;
            if (sm_ && !sm_->ShowingPopups().empty() &&
                sm_->ShowingPopups().back()->name() == "End")
                return;
            auto opened = [this] {
                closeAds();
                return sm_ && !sm_->ShowingPopups().empty();
            };
            if (!runUntil(opened, 10.f)) return;
        }
    }

    /// Aim and release over the column as the driver's "shoot COL" does; true if it fired.
    bool shoot(int col) {
        auto [x, y] = columnPoint(col);
        const int before = gm_->ShotsFired();
        // The press takes a frame's time; the release fires at the start of the next frame,
        // before anything timed in it: no offer opens between.
        if (opt_.frames)
            driver_->pushPress(x, y);
        else
            driver_->pressNow(x, y);
        runFor(Driver::kFrame);
        lapseOffers();
        if (opt_.frames) {
            driver_->pushRelease(x, y);
            frame(Driver::kFrame);
        } else {
            driver_->releaseNow(x, y);
            sample();
        }
        return gm_->ShotsFired() != before;
    }

    /// Report everything wrong with the board; answers the largest number on it.
    template <class Report>
    double account(Report& report) {
        double largest = 0;
        for (int c = 0; c < Constant::MAX_COLLUMN; ++c) {
            bool empty = false, gap = false;
            for (int r = 0; r < Constant::MAX_ROW; ++r) {
                const gameplay::Cell& b = gm_->play.board.at(c, r);
                const Block* node = gm_->blocks[c][r];
                const bool shown = b.empty() ? !node
                                             : node && node->isCoin == b.diamond &&
                                                   (b.diamond || node->num == b.num);
                if (!shown)
                    report("the block drawn in column " + std::to_string(c) + " row " +
                           std::to_string(r) + " is not the board's " +
                           (b.empty()   ? "empty cell"
                            : b.diamond ? "diamond"
                                        : numText(b.num)));
                if (b.empty()) {
                    empty = true;
                    continue;
                }
                if (empty && !gap) {
                    gap = true;
                    report("gap in column " + std::to_string(c) + " above row " +
                           std::to_string(r));
                }
                if (r > 6)
                    report("block below row 6 in column " + std::to_string(c) + " row " +
                           std::to_string(r));
                if (b.numbered()) largest = std::max(largest, b.num == -1 ? kInfinite : b.num);
            }
        }
        return largest;
    }

    bool check(int shot) {
        size_t before = r_.violations.size();
        auto report = [&](std::string what) {
            r_.violations.push_back({r_.index, shot, std::move(what)});
        };
        double largest = 0;
        // The full account only when the quick look finds something wrong.
        if (!boardInOrder(*gm_, largest)) largest = account(report);
        if (gm_->play.score < lastScore_)
            report("score fell from " + numText(lastScore_) + " to " + numText(gm_->play.score));
        lastScore_ = gm_->play.score;
        if (gm_->play.highestNum < largest)
            report("highestNum " + numText(gm_->play.highestNum) + " below the board's " +
                   numText(largest));

        if (shm_->botLimit != lastBot_) {
            if (shm_->botLimit > lastBot_) ++r_.rangeRises;
            prevBot_ = lastBot_;
            prevTop_ = lastTop_;
            lastBot_ = shm_->botLimit;
            lastTop_ = shm_->topLimit;
        }
        if (const Block* p = gm_->previewBlock) {
            const double v = p->num;
            const double lo = std::ldexp(1.0, shm_->botLimit);
            const double hi = std::ldexp(1.0, shm_->topLimit - 1);
            // A preview drawn before a rise keeps its number when it is not below the new bottom.
            const double keptHi = std::ldexp(1.0, prevTop_ - 1);
            bool ok = v >= lo && (v <= hi || v <= keptHi);
            if (!ok)
                report("preview " + numText(v) + " outside the range [" + numText(lo) + ", " +
                       numText(hi) + "]");
        }
        return r_.violations.size() == before;
    }

    const SimOptions& opt_;
    GameResult& r_;
    Bot bot_;
    std::ostringstream sink_;
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<Driver> driver_;
    GameManager* gm_ = nullptr;
    ShootManager* shm_ = nullptr;
    StateManager* sm_ = nullptr;
    std::vector<GameState*> showing_;
    double lastScore_ = 0;
    int lastBot_ = 0, lastTop_ = 0, prevBot_ = 0, prevTop_ = 0;
};

fs::path makeWorkerFolder(const fs::path& parent) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    std::string pattern = (parent / "zorbly-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

void drawProgress(int done, int total) {
    constexpr int kWidth = 30;
    int filled = total ? done * kWidth / total : kWidth;
    std::string bar(filled, '#');
    bar.resize(kWidth, '.');
    std::fprintf(stderr, "\r[%s] %d/%d games", bar.c_str(), done, total);
    std::fflush(stderr);
}

}  // namespace

GameResult playGame(const SimOptions& options, int index, const std::string& dataFolder) {
    GameResult r;
    const double cpu0 = threadCpuSeconds();
    try {
        GamePlayer player(options, index, dataFolder, r);
        player.play();
    } catch (const std::exception& e) {
        r.violations.push_back({index, r.shots, std::string("exception: ") + e.what()});
        r.end = GameEnd::Broken;
    }
    r.cpuSeconds = threadCpuSeconds() - cpu0;
    return r;
}

SimRun runSim(const SimOptions& options) {
    SimRun run;
    const int games = std::max(0, options.games);
    const int jobs = std::clamp(options.jobs, 1, std::max(1, games));
    run.jobs = jobs;
    run.games.resize(games);
    const fs::path parent =
        options.dataDir.empty() ? fs::temp_directory_path() : fs::path(options.dataDir);
    std::atomic<int> next{0}, done{0};
    auto start = std::chrono::steady_clock::now();

    auto worker = [&] {
        const fs::path folder = makeWorkerFolder(parent);
        for (int i; (i = next.fetch_add(1)) < games;) {
            std::error_code ec;
            const fs::path gameFolder = folder / ("game-" + std::to_string(i));
            if (folder.empty()) {
                run.games[i].index = i;
                run.games[i].end = GameEnd::Broken;
                run.games[i].violations.push_back(
                    {i, 0, "cannot create a data folder in " + parent.string()});
            } else {
                run.games[i] = playGame(options, i, gameFolder.string());
            }
            fs::remove_all(gameFolder, ec);
            done.fetch_add(1);
        }
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    };

    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) threads.emplace_back(worker);
    const bool bar = options.progress && isatty(STDERR_FILENO);
    if (bar) {
        while (done.load() < games) {
            drawProgress(done.load(), games);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        drawProgress(games, games);
        std::fputc('\n', stderr);
    }
    for (auto& t : threads) t.join();
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

}  // namespace app::sim
