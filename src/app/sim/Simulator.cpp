#include "app/sim/Simulator.h"

#include <SDL.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "analytics/RemoteConfigManager.h"
#include "app/Driver.h"
#include "app/Game.h"
#include "app/ReplayFile.h"
#include "app/sim/GameControl.h"
#include "data/GameData.h"
#include "engine/App.h"
#include "engine/Camera.h"
#include "engine/World.h"
#include "gameplay/Block.h"
#include "gameplay/GameManager.h"
#include "gameplay/ReplayRecorder.h"
#include "gameplay/ShootManager.h"
#include "screens/ScreenCommands.h"
#include "screens/StateGame.h"
#include "screens/StateManager.h"

namespace app::sim {

namespace fs = std::filesystem;

// Run seed 1 and index 5 give 1000008. Neighbouring run seeds share no game seed until a run has
// more than 1000003 games; unsigned arithmetic makes a large seed wrap in a defined way.
uint64_t gameSeed(uint64_t runSeed, int index) {
    return runSeed * 1000003ull + static_cast<uint64_t>(index);
}

// The report uses these words as keys and lists them again by hand, so a new ending has to be
// added in both places.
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
    // Reached only by a value that is none of the enumerators.
    return "?";
}

namespace {

/// The same limit the driver's "settle" gives a move.
constexpr float kSettleLimit = 120.f;
/// Releases in a row that fire nothing before the game counts as stalled.
constexpr int kMaxUnfired = 3;
/// Popup rounds one settle may decline before it gives up.
constexpr int kMaxPopupRounds = 64;

// Measures the calling thread alone, so the difference of two readings on one worker leaves out
// the games running on the others.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Writes a number for a violation message. -1 marks the infinite block; values from 1 up to 2^53
// are printed without decimals, and larger powers of two as powers.
std::string numText(double v) {
    if (v == -1) return "inf";
    if (v >= 1 && v < 9.007199254740992e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    int e;
    double m = std::frexp(v, &e);
    // A fraction of exactly one half means a power of two: 2^60 comes back as 0.5 and 61, hence
    // the minus one.
    if (m == 0.5) return "2^" + std::to_string(e - 1);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// On the board the infinite block is -1, which would lose every comparison, so it is swapped for
// this value before looking for the largest number.
constexpr double kInfinite = 0x1p309;  // the infinite block's stand-in, as highestNum holds it

/// The quick look at the board after every shot: each cell's node shows it, no column has a
/// gap and nothing lies below row 6. Sets `largest` to the largest number on the board.
bool boardInOrder(const GameManager& gm, double& largest) {
    // Stops at the first thing wrong, leaving `largest` only partly worked out; check then has
    // account compute it afresh.
    const gameplay::Board& board = gm.play.board;
    largest = 0;
    for (int c = 0; c < Constant::MAX_COLLUMN; ++c) {
        bool empty = false;
        for (int r = 0; r < Constant::MAX_ROW; ++r) {
            const gameplay::Cell& b = board.at(c, r);
            const Block* node = gm.blocks[c][r];
            if (b.empty()) {
                // An empty cell must have no node. Once one is seen, a block at a higher row index
                // of the same column means a gap.
                if (node) return false;
                empty = true;
                continue;
            }
            if (empty || r > gameplay::Board::kLastRow || !node || node->isCoin != b.diamond)
                return false;
            // Diamonds are matched by kind alone and take no part in the largest number.
            if (b.diamond) continue;
            if (node->num != b.num) return false;
            largest = std::max(largest, b.num == -1 ? kInfinite : b.num);
        }
    }
    return true;
}

/// What the player does next between shots.
struct Choice {
    std::string kind = "stop";  ///< shot, hammer, spanner, doubleBlock, or stop
    int col = -1, row = -1, col2 = -1, row2 = -1;
};

/// Who decides: a bot, or the actions of a replay.
class Decider {
  public:
    virtual ~Decider() = default;
    virtual Choice next(GameManager& gm) = 0;
    virtual bool takeContinue(GameManager& gm) = 0;
    virtual bool takeDouble(GameManager& gm) = 0;
    /// Game seconds since the game began at which the next action came (a player's replay).
    virtual double nextTime() const { return -1; }
    /// The bigger block to begin this game from, or 0 for the free one.
    virtual double startFrom() { return 0; }
};

class BotDecider : public Decider {
  public:
    BotDecider(const SimOptions& o, uint64_t seed) : bot_(o.bot, seed), offers_(o.offers) {}
    Choice next(GameManager& gm) override {
        Choice c;
        ++sinceBooster_;
        if (offers_ && sinceBooster_ > 8 && booster(gm, c)) {
            sinceBooster_ = 0;
            return c;
        }
        c.col = bot_.chooseColumn(gm);
        c.kind = c.col < 0 ? "stop" : "shot";
        return c;
    }
    bool takeContinue(GameManager& gm) override { return offers_ && gm.play.reviveCount < 6; }
    bool takeDouble(GameManager&) override { return offers_; }

  private:
    static int height(const GameManager& gm, int col) {
        int n = 0;
        while (n < Constant::MAX_ROW && !gm.play.board.at(col, n).empty()) ++n;
        return n;
    }
    /// When a column reaches row 5: the hammer takes its lowest block, or (every other time)
    /// the spanner swaps it with the lowest block of the shortest column that has one.
    bool booster(GameManager& gm, Choice& c) {
        int tall = 0, low = -1;
        for (int col = 1; col < Constant::MAX_COLLUMN; ++col)
            if (height(gm, col) > height(gm, tall)) tall = col;
        if (height(gm, tall) < 6) return false;
        for (int col = 0; col < Constant::MAX_COLLUMN; ++col)
            if (col != tall && height(gm, col) > 0 &&
                (low < 0 || height(gm, col) < height(gm, low)))
                low = col;
        c.col = tall;
        c.row = height(gm, tall) - 1;
        if (hammerNext_ || low < 0) {
            c.kind = "hammer";
        } else {
            c.kind = "spanner";
            c.col2 = low;
            c.row2 = height(gm, low) - 1;
        }
        hammerNext_ = !hammerNext_;
        return true;
    }
    Bot bot_;
    bool offers_;
    bool hammerNext_ = true;
    int sinceBooster_ = 0;
};

class ReplayDecider : public Decider {
  public:
    explicit ReplayDecider(const Replay& r) : lines_(r.lines) {}
    /// A player's Time game: the board sinks no further than it had when the next action
    /// came (the steps until a loss are the rules' own).
    void limitSinks(GameManager* gm) {
        gm_ = gm;
        limit();
    }
    Choice next(GameManager&) override {
        skipMarks();
        Choice c;
        if (i_ >= lines_.size()) return c;
        const ReplayLine& l = lines_[i_];
        if (l.kind != "shot" && l.kind != "hammer" && l.kind != "spanner" &&
            l.kind != "doubleBlock")
            return c;  // the game ends here, or goes on only through a popup's answer
        take(l);
        c.kind = l.kind;
        c.col = l.col, c.row = l.row, c.col2 = l.col2, c.row2 = l.row2;
        return c;
    }
    bool takeContinue(GameManager&) override { return take("continue"); }
    double startFrom() override {
        skipMarks();
        if (i_ >= lines_.size() || lines_[i_].kind != "startFrom") return 0;
        const double n = lines_[i_].number;
        take(lines_[i_]);
        return n;
    }
    bool takeDouble(GameManager&) override { return take("doubleChance"); }
    double nextTime() const override {
        const ReplayLine* l = nextAction();
        return l ? l->t : -1;
    }
    /// The game was lost before the next action (the Time board sank to its end).
    const ReplayLine* lossNext() const {
        return i_ < lines_.size() && lines_[i_].kind == "lost" ? &lines_[i_] : nullptr;
    }
    /// What paid for the continue taken last ("" when the file does not say).
    const std::string& lastPaid() const { return paid_; }
    /// The next action's line past the marks, or null.
    const ReplayLine* nextAction() const {
        size_t i = i_;
        while (i < lines_.size() && lines_[i].kind == "lost") ++i;
        return i < lines_.size() ? &lines_[i] : nullptr;
    }

  private:
    void skipMarks() {
        while (i_ < lines_.size() && lines_[i_].kind == "lost") ++i_;
    }
    bool take(const char* kind) {
        skipMarks();
        if (i_ >= lines_.size() || lines_[i_].kind != kind) return false;
        take(lines_[i_]);
        return true;
    }
    void take(const ReplayLine& l) {
        arrived(l);
        paid_ = l.paid;
        ++i_;
        // The board stands still while the action is applied; `applied` lets it go on.
        if (gm_) gm_->sinkLimit = l.sinkSteps;
    }

  public:
    /// The action taken last has been applied: the board may sink on to the next one's.
    void applied() { limit(); }

  private:
    void limit() {
        if (!gm_) return;
        // Before a loss the board sinks until it ends the game, as it did.
        gm_->sinkLimit = i_ < lines_.size() ? lines_[i_].sinkSteps : -1;
        if (i_ < lines_.size() && lines_[i_].kind == "lost") gm_->sinkLimit = -1;
    }
    /// The remote values that had arrived when the player took this action.
    static void arrived(const ReplayLine& l) {
        if (l.remote.is_object())
            RemoteConfigManager::Restore(l.remote, RemoteConfigManager::instance());
    }
    const std::vector<ReplayLine>& lines_;
    size_t i_ = 0;
    GameManager* gm_ = nullptr;
    std::string paid_;
};

/// One game in its own world, played shot by shot.
class GamePlayer {
  public:
    GamePlayer(const SimOptions& o, int index, const std::string& folder, GameResult& r)
        : opt_(o), r_(r) {
        r_.index = index;
        r_.seed = o.replay ? o.replay->seed : gameSeed(o.seed, index);
        if (o.replay)
            decider_.reset(replayDecider_ = new ReplayDecider(*o.replay));
        else
            decider_ = std::make_unique<BotDecider>(o, r_.seed);
        // A player's replay is played by the times of its actions; a simulated game's as the
        // simulator played it.
        timed_ = o.replay && o.replay->player.value("kind", "") != "sim";
        GameOptions go;
        go.seed = r_.seed;
        go.dataDir = folder;
        // Settings live and die with the world; a database per game would only cost time.
        go.memorySettings = true;
        go.services = false;
        go.tutorialDone = true;
        // A fixed date, so a report reproduces on any day (2026-12-24T10:00:00Z).
        go.clock = o.replay ? o.replay->clock : 1798106400;
        go.replays = false;
        if (o.watch) {
            app_ = makeWindowedGame(go, r_.seed);
            if (!app_) throw std::runtime_error("no display to open a window on");
            app_->onKey = [this](int key) {
                if (key == SDLK_SPACE) paused_ = !paused_;
                if (key == SDLK_PLUS || key == SDLK_EQUALS || key == SDLK_KP_PLUS)
                    speed_ = std::min(speed_ * 2, 16.0);
                if (key == SDLK_MINUS || key == SDLK_KP_MINUS) speed_ = std::max(speed_ / 2, 0.125);
            };
        } else {
            app_ = makeHeadlessGame(go, r_.seed);
        }
        driver_ = std::make_unique<Driver>(*app_, sink_, sink_);
        engine::World::Scope scope(app_->world());
        registerGameCommands(*driver_);
        gameplay::ReplaySettings& rs = gameplay::ReplaySettings::of();
        rs.collect = o.replay != nullptr;
        if (!o.replays.empty()) {
            rs.folder = o.replays;
            rs.keep = 0;
            rs.writeEachAction = false;
        }
        rs.player = {{"kind", "sim"},
                     {"bot", botName(o.bot)},
                     {"think", o.think},
                     {"frames", o.frames},
                     {"offers", o.offers}};
        // A keen player's wallet never refuses what the bot takes; no rule reads it. A
        // replay pays from the wallet its game began with, where the file says it.
        if (o.replay && o.replay->diamonds >= 0) {
            GameData::IncreaseDiamond(o.replay->diamonds - GameData::GetDiamond());
            GameData::AddFreeHammer(o.replay->hammers - GameData::GetFreeHammer());
            GameData::AddFreeSpanner(o.replay->spanners - GameData::GetFreeSpanner());
        } else if (o.offers || o.replay) {
            GameData::IncreaseDiamond(1000000);
        }
        // A keen player's game has had its remote values: the double chance is open to it as
        // soon as a fetch starts.
        if (o.offers) RemoteConfigManager::instance().doubleMax = std::ldexp(1.0, 307);
        if (o.replay)
            RemoteConfigManager::Restore(o.replay->remote, RemoteConfigManager::instance());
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
        if (!opt_.replays.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "game-%04d.jsonl", r_.index);
            gameplay::ReplaySettings::of().nextName = name;
        }
        if (const Replay* rp = opt_.replay) {
            if (timed_ && rp->mode == Gamemode::Time) replayDecider_->limitSinks(gm_);
            gm_->play.rng.restore(rp->seed, rp->draws);
            if (!rp->saved.is_null()) {
                GameData::SaveGameData(rp->saved.dump());
                gm_->SwitchMode();
            } else {
                gm_->Restart(rp->startHighest, rp->startScore);
            }
        } else {
            startNextGame(*gm_);
        }
        if (!settle()) {
            fail(0, "the new game did not settle within 120 s of game time");
            return;
        }
        lastBot_ = prevBot_ = shm_->botLimit;
        lastTop_ = prevTop_ = shm_->topLimit;
        const double start = clock();
        int unfired = 0;
        for (;;) {
            if (timed_) {
                // A player's next action came at its own time; the board goes on meanwhile.
                // The Time board's came after as many sinking steps as it had then, whatever
                // the frames were.
                const ReplayLine* next = replayDecider_->nextAction();
                const double at = decider_->nextTime();
                if (replayDecider_->lossNext() && opt_.replay->mode == Gamemode::Time)
                    sinkToLoss(*replayDecider_->lossNext());
                else if (next && next->sinkSteps >= 0)
                    sinkTo(*next);
                else if (at > clock() - start)
                    runFor(static_cast<float>(at - (clock() - start)));
                if (!settle()) {
                    fail(r_.shots, "the board did not settle within 120 s before an action");
                    break;
                }
                // A popup's answer (a continue) was the action waited for: the next one has
                // its own time.
                if (next && replayDecider_->nextAction() != next && !gameOver(*gm_)) continue;
            } else if (opt_.mode == Gamemode::Time && opt_.think > 0) {
                runFor(opt_.think);
                if (!settle()) {
                    fail(r_.shots, "the board did not settle within 120 s while the bot thought");
                    break;
                }
            }
            if (gameOver(*gm_)) {
                // The loss's offers may come after an interstitial; a continue taken there
                // puts the board back in play.
                settleToEnd();
                if (gameOver(*gm_)) break;
                continue;
            }
            if (r_.shots >= opt_.maxShots) {
                r_.end = GameEnd::Capped;
                break;
            }
            const Choice choice = decider_->next(*gm_);
            if (choice.kind == "stop") {
                // Nothing accepts the waiting block: a Time board sinks on until it ends the
                // game, and the bot can only wait for that. A player's replay is over here.
                if (opt_.mode != Gamemode::Time || timed_) break;
                auto ended = [this] {
                    return gameOver(*gm_) || (sm_ && !sm_->ShowingPopups().empty());
                };
                if (!runUntil(ended, kSettleLimit) || !settle()) {
                    fail(r_.shots, "a full Time board did not sink to its end within 120 s");
                    break;
                }
                continue;
            }
            if (choice.kind != "shot") {
                useBooster(choice);
                applied();
                if (!settle()) {
                    fail(r_.shots, "the board did not settle within 120 s after a booster");
                    break;
                }
                continue;
            }
            const int col = choice.col;
            const bool fired = shoot(col);
            applied();
            if (!fired) {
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
        gm_->replay.flush(gm_->play);
        if (opt_.replay) {
            r_.replayed = gm_->replay.text(gm_->play);
            r_.finalDump = jsonLine(driver_->dump());
        }
        if (opt_.afterGame) opt_.afterGame(*driver_, *gm_, r_.index);
        // The end stays on screen until the window is closed.
        if (opt_.watch) try {
                for (;;) watchFrame(Driver::kFrame);
            } catch (const std::runtime_error&) {
            }
    }

  private:
    // For faults that stop the game: unlike the reporter in check, it also sets the ending.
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

    /// One frame on screen, at the chosen speed; a paused game shows frames without time.
    void watchFrame(float dt) {
        using clock = std::chrono::steady_clock;
        const auto frameTime = std::chrono::duration<double>(dt);
        for (;;) {
            if (!app_->showFrame(paused_ ? 0.f : dt))
                throw std::runtime_error("the window was closed");
            next_ += std::chrono::duration_cast<clock::duration>(frameTime / speed_);
            const auto now = clock::now();
            if (next_ > now)
                std::this_thread::sleep_until(next_);
            else if (now - next_ > std::chrono::milliseconds(100))
                next_ = now;  // after a hitch, go on from here
            if (!paused_) return;
        }
    }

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
        if (opt_.watch)
            watchFrame(static_cast<float>(dt));
        else if (opt_.frames)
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

    void applied() {
        if (replayDecider_) replayDecider_->applied();
    }

    /// Let the Time board sink until it ends the game. Within a frame the window decided
    /// whether a rise landed before or after a sinking step, so the loss may come a step or
    /// two from the file's; one that close takes the file's step and place.
    void sinkToLoss(const ReplayLine& lost) {
        constexpr int kSlack = 5;
        runUntil([this] { return gm_->GameState() != State::Playing || gameOver(*gm_); },
                 kSettleLimit);
        if (gm_->GameState() != State::PrepareToEnd || lost.sinkSteps < 0 ||
            std::abs(gm_->play.sinkSteps - lost.sinkSteps) > kSlack)
            return;
        engine::World::Scope scope(app_->world());
        gm_->play.sinkSteps = lost.sinkSteps;
        gm_->PlaceBoardAt(lost.rowOffset);
    }

    /// Let the Time board sink, frame by frame, until it has sunk on as many fixed steps as the
    /// player's had when the action in `line` came, then stand it where that board stood.
    void sinkTo(const ReplayLine& line) {
        if (gm_->play.sinkSteps > line.sinkSteps || !settle()) return;
        // Frames at a player's pace: their fixed steps sink the board, and its limit stops it
        // at the action's step. A board that cannot sink (a popup, a rise) waits for it.
        auto& t = app_->world().time;
        const double end = t.unscaledTime + (line.sinkSteps - gm_->play.sinkSteps) * 0.04 + 120;
        while (gm_->play.sinkSteps < line.sinkSteps && !gameOver(*gm_) && t.unscaledTime < end)
            frame(Driver::kFrame);
        if (!gameOver(*gm_) && gm_->GameState() == State::Playing) {
            engine::World::Scope scope(app_->world());
            gm_->PlaceBoardAt(line.rowOffset);
        }
    }

    /// Run until the board and screens rest, declining every popup that opens meanwhile.
    bool settle() {
        auto ready = [this] {
            // A full-screen ad holds the clock: it is watched through, as at the game's end.
            closeAds();
            if (sm_ && !sm_->ShowingPopups().empty()) return screensAtRest();
            return atRest(*gm_);
        };
        for (int round = 0; round < kMaxPopupRounds; ++round) {
            if (!runUntil(ready, kSettleLimit)) return false;
            if (sm_ && !sm_->ShowingPopups().empty()) {
                // The result screen ends the game: its numbers are the report's.
                GameState* top = sm_->ShowingPopups().back();
                if (top->name() == "End") return true;
                if (top->name() == "Continue" && decider_->takeContinue(*gm_)) {
                    const std::string paid = replayDecider_ ? replayDecider_->lastPaid() : "";
                    if (paid == "diamonds") {
                        // The player's button: a wallet that cannot pay opens the shop.
                        driver_->execute("tap Continue/OnContinueWithCoinClicked");
                    } else {
                        // What the continue button does once paid for (a video always is).
                        sm_->ExitPopUp();
                        gm_->Continue(paid.empty() ? nullptr : paid.c_str());
                    }
                    applied();
                    // The board comes back into play once the continue's sequence has shown it;
                    // a wallet short of the price has the shop open instead.
                    runUntil(
                        [this] {
                            const auto& showing = sm_->ShowingPopups();
                            return gm_->GameState() != State::End ||
                                   (!showing.empty() && showing.back()->name() == "ShopDiamond");
                        },
                        kSettleLimit);
                } else if (top->name() == "DoubleChance" && decider_->takeDouble(*gm_)) {
                    // What the double chance does once its video was watched.
                    gm_->DoubleHighestBlock();
                    applied();
                    sm_->ExitPopUp();
                } else {
                    declinePopups(sm_);
                }
                // Give the popup the time its answer takes (a claim closes after a moment).
                runUntil(
                    [this, top] {
                        return sm_->ShowingPopups().empty() || sm_->ShowingPopups().back() != top;
                    },
                    kSettleLimit);
                continue;
            }
            if (gm_->GameState() == State::TouchToPlay && !gm_->IsBusy())
                if (const double n = decider_->startFrom(); n > 0) {
                    beginFrom(n);
                    applied();
                }
            if (!standIn(*gm_)) return true;
        }
        return false;
    }

    /// Settle until the result screen shows, or nothing more opens.
    void settleToEnd() {
        for (int round = 0; round < 8; ++round) {
            if (!settle() || !gameOver(*gm_)) return;
            if (sm_ && !sm_->ShowingPopups().empty() &&
                sm_->ShowingPopups().back()->name() == "End")
                return;
            auto opened = [this] {
                closeAds();
                return (sm_ && !sm_->ShowingPopups().empty()) || !gameOver(*gm_);
            };
            if (!runUntil(opened, 10.f)) return;
        }
    }

    /// The bot lets a timed offer lapse before it acts; a player's game played again keeps the
    /// offer for as long as it showed then (its countdown runs by the same game time).
    void lapseOffers() {
        if (!timed_) sim::lapseOffers();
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

    /// The start-from card's block `n` and its start button, as the player chose them.
    void beginFrom(double n) {
        const auto& choices = StateGame::startFromIndex();
        for (size_t i = 0; i < choices.size(); ++i)
            if (std::ldexp(1.0, choices[i] + 1) == n) {
                sm_->stateGame->StartFromElementClicked(static_cast<int>(i));
                sm_->stateGame->StartClicked();
                return;
            }
    }

    /// Press and release over the block at (col, row), as a finger on it does.
    bool tapBlock(int col, int row) {
        if (col < 0 || row < 0 || col >= Constant::MAX_COLLUMN || row >= Constant::MAX_ROW)
            return false;
        const Block* b = gm_->blocks[col][row];
        if (!b) return false;
        const engine::Vec3 p = b->position();
        const engine::Vec2 c = app_->world().camera.worldToCanvas({p.x, p.y});
        const float x = c.x, y = engine::Camera::kRefHeight - c.y;
        // As a shot's: the press takes a frame, the release comes at the start of the next.
        if (opt_.frames) {
            driver_->pushPress(x, y);
            runFor(Driver::kFrame);
            driver_->pushRelease(x, y);
            frame(Driver::kFrame);
        } else {
            driver_->pressNow(x, y);
            driver_->releaseNow(x, y);
        }
        sample();
        return true;
    }

    /// A booster as a player uses it: its button, then the block (or the two blocks).
    void useBooster(const Choice& c) {
        lapseOffers();
        if (c.kind == "hammer")
            sm_->stateGame->OnHammerClicked();
        else if (c.kind == "spanner")
            sm_->stateGame->OnSpannerClicked();
        else
            gm_->UseBoosterDouble();
        const State s = gm_->GameState();
        if (s != State::UseBoosterRemove && s != State::UseBoosterSwap &&
            s != State::UseBoosterDouble)
            return;
        tapBlock(c.col, c.row);
        if (c.kind == "spanner" && gm_->GameState() == State::UseBoosterSwap01)
            tapBlock(c.col2, c.row2);
    }

    /// Report everything wrong with the board; answers the largest number on it.
    template <class Report>
    double account(Report& report) {
        // Goes through the same rules as boardInOrder but carries on after a fault, so one broken
        // board can yield several messages. A rule changed in one has to change in the other.
        double largest = 0;
        for (int c = 0; c < Constant::MAX_COLLUMN; ++c) {
            bool empty = false, gap = false;
            for (int r = 0; r < Constant::MAX_ROW; ++r) {
                const gameplay::Cell& b = gm_->play.board.at(c, r);
                const Block* node = gm_->blocks[c][r];
                // An empty cell must have no node; a filled one needs a node of the same kind and,
                // unless it is a diamond, the same number.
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
                // One message per column is enough: with a block in row 0, none in row 1 and
                // blocks in rows 2 and 3, only row 2 is reported.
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

    // True when this shot added no violation, which is told by comparing the list's length before
    // and after.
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
        // Updated even after a fall, so the next comparison is with the score as it now stands.
        lastScore_ = gm_->play.score;
        if (gm_->play.highestNum < largest)
            report("highestNum " + numText(gm_->play.highestNum) + " below the board's " +
                   numText(largest));

        // The old limits move to the prev fields before the new ones overwrite them; the preview
        // test below needs the top that applied before the change.
        if (shm_->botLimit != lastBot_) {
            if (shm_->botLimit > lastBot_) ++r_.rangeRises;
            prevBot_ = lastBot_;
            prevTop_ = lastTop_;
            lastBot_ = shm_->botLimit;
            lastTop_ = shm_->topLimit;
        }
        if (const Block* p = gm_->previewBlock) {
            const double v = p->num;
            // The limits are exponents and the top one is exclusive: a bottom of 1 and a top of 7
            // allow 2 to 64.
            const double lo = std::ldexp(1.0, shm_->botLimit);
            const double hi = std::ldexp(1.0, shm_->topLimit - 1);
            // A preview drawn before a rise keeps its number when it is not below the new bottom.
            const double keptHi = std::ldexp(1.0, prevTop_ - 1);
            // If the top went from 8 to 7, a preview of 128 drawn earlier still passes, since the
            // earlier top allowed it. The lower bound is always the current one.
            bool ok = v >= lo && (v <= hi || v <= keptHi);
            if (!ok)
                report("preview " + numText(v) + " outside the range [" + numText(lo) + ", " +
                       numText(hi) + "]");
        }
        return r_.violations.size() == before;
    }

    const SimOptions& opt_;
    GameResult& r_;
    std::unique_ptr<Decider> decider_;
    ReplayDecider* replayDecider_ = nullptr;  ///< decider_, when it plays a replay
    bool timed_ = false;
    bool paused_ = false;
    double speed_ = 1;
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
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

// Gives each worker a folder of its own. mkdtemp replaces the six X characters inside the string,
// so it needs a writable buffer, and the string then holds the real name. An empty path means
// failure; an error from creating the parent is ignored because mkdtemp then fails as well.
fs::path makeWorkerFolder(const fs::path& parent) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    std::string pattern = (parent / "zorbly-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

void drawProgress(int done, int total) {
    constexpr int kWidth = 30;
    // Integer division rounds down, so 50 of 200 games fill 7 of the 30 places and the bar is full
    // only at the end. A run without games shows it full.
    int filled = total ? done * kWidth / total : kWidth;
    std::string bar(filled, '#');
    bar.resize(kWidth, '.');
    // The carriage return redraws the same line. With no newline to end it, the text is flushed by
    // hand.
    std::fprintf(stderr, "\r[%s] %d/%d games", bar.c_str(), done, total);
    std::fflush(stderr);
}

}  // namespace

GameResult playGame(const SimOptions& options, int index, const std::string& dataFolder) {
    // Lives outside the try block so that an exception keeps the shots and counts gathered so far.
    GameResult r;
    const double cpu0 = threadCpuSeconds();
    try {
        // The player is destroyed at the end of the try block, so building and tearing down its
        // world both count towards the CPU time.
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
    // There is at least one worker and never more than there are games: 8 jobs for 3 games start 3
    // threads.
    const int jobs = std::clamp(options.jobs, 1, std::max(1, games));
    run.jobs = jobs;
    // Sized before any thread starts. Workers then write to separate elements and the vector never
    // moves, so no lock is needed.
    run.games.resize(games);
    const fs::path parent =
        options.dataDir.empty() ? fs::temp_directory_path() : fs::path(options.dataDir);
    std::atomic<int> next{0}, done{0};
    auto start = std::chrono::steady_clock::now();

    auto worker = [&] {
        const fs::path folder = makeWorkerFolder(parent);
        // fetch_add hands each index to exactly one worker, and a worker stops at the first index
        // past the end. Quick workers simply take more games.
        for (int i; (i = next.fetch_add(1)) < games;) {
            std::error_code ec;
            const fs::path gameFolder = folder / ("game-" + std::to_string(i));
            if (folder.empty()) {
                // Without a folder the worker still takes its games and marks them broken, so the
                // run ends with an entry for every index.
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
    // Drawn by the calling thread, which has nothing else to do until the workers finish.
    const bool bar = options.progress && isatty(STDERR_FILENO);
    if (bar) {
        while (done.load() < games) {
            drawProgress(done.load(), games);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The loop ends without drawing the last state, so the full bar is drawn here.
        drawProgress(games, games);
        std::fputc('\n', stderr);
    }
    // The workers hold references to the locals of this function, so all of them must have
    // finished before it returns.
    for (auto& t : threads) t.join();
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

}  // namespace app::sim
