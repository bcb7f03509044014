#pragma once
// A headless game whose hooks are recording fakes, so a test can see what a move causes: the
// popups and clocks it asks of the screens, what it tells the game bar, the event log, the
// leaderboards and the daily quests, and (read from the world) the analytics events, stored
// records, haptic taps and sounds.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BoardFixture.h"
#include "analytics/RemoteConfigManager.h"
#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IDailyQuests.h"
#include "core/IGameBar.h"
#include "core/IGameEventLog.h"
#include "core/ILeaderboard.h"
#include "core/IPlayControl.h"
#include "core/IPopupRequests.h"
#include "engine/Camera.h"
#include "platform/Haptics.h"

/// The screen manager as the board sees it. Its answers are set by the test; by default no
/// popup exists, no rating, interstitial or ad break may be offered.
struct FakeScreens : IPopupRequests {
    bool popupsOpen = false;  ///< whether LoadPopup finds the popup
    bool canShowRating = false, canShowInter = false, canShowAdBreak = false;
    std::vector<std::string> asked;  ///< every LoadPopup, in order
    int adBreaks = 0, ratingResets = 0, adBreakResets = 0;

    bool LoadPopup(const std::string& name) override {
        asked.push_back(name);
        return popupsOpen;
    }
    void CheckAndShowAdBreak() override { ++adBreaks; }
    bool CanShowRating() override { return canShowRating; }
    void ResetRatingTime() override { ++ratingResets; }
    bool CanShowInter() override { return canShowInter; }
    bool CanShowAdBreak() override { return canShowAdBreak; }
    void ResetAdBreakTime() override { ++adBreakResets; }
};

struct FakeEventLog : IGameEventLog {
    std::vector<double> highNums;
    std::vector<int> sessions;
    void LogHighNum(double number) override { highNums.push_back(number); }
    void OnSession(int count) override { sessions.push_back(count); }
};

struct FakeBar : IGameBar {
    std::vector<std::string> scoreTexts, bestTexts;
    std::vector<bool> beatTheBest;  ///< the isRestore of every OnBeatTheBest
    void SetScoreText(const std::string& t) override { scoreTexts.push_back(t); }
    void SetBestText(const std::string& t) override { bestTexts.push_back(t); }
    void OnBeatTheBest(bool isRestore) override { beatTheBest.push_back(isRestore); }
};

struct FakeLeaderboard : ILeaderboard {
    struct Post {
        int mode;
        double score, number;
        bool operator==(const Post&) const = default;
        friend void PrintTo(const Post& p, std::ostream* os) {
            *os << "{mode " << p.mode << ", score " << p.score << ", number " << p.number << "}";
        }
    };
    std::vector<Post> posts;
    void PostLeaderboard(int mode, double score, double number) override {
        posts.push_back({mode, score, number});
    }
};

struct FakeQuests : IDailyQuests {
    int merges = 0, newNumbers = 0;
    void OnMerge(int count) override { merges += count; }
    void OnReachNewNumber() override { ++newNumbers; }
};

struct FakeAds : IAds {
    bool rewardedVideo = true;
    bool IsRewardedVideoAvailable() override { return rewardedVideo; }
};

/// What the game reported since the previous look.
struct Seen {
    std::vector<std::string> events, sounds;
    nlohmann::json state;  ///< the driver's dump
    bool event(const std::string& name) const {
        return std::find(events.begin(), events.end(), name) != events.end();
    }
    bool sound(const std::string& name) const {
        return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
    }
    /// The events whose names start with `prefix`, in order.
    std::vector<std::string> eventsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& e : events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
};

class Play : public Board {
  public:
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<FakeEventLog> log = std::make_shared<FakeEventLog>();
    std::shared_ptr<FakeBar> bar = std::make_shared<FakeBar>();
    std::shared_ptr<FakeLeaderboard> leaderboard = std::make_shared<FakeLeaderboard>();
    std::shared_ptr<FakeQuests> quests = std::make_shared<FakeQuests>();
    std::shared_ptr<FakeAds> ads = std::make_shared<FakeAds>();

    /// A game in play after the tap to play; `preset` holds stored settings as the `setting`
    /// command takes them.
    explicit Play(const std::string& preset = "", uint64_t seed = 7)
        : Board(seed, true, "", preset) {
        inWorld([this] {
            log->sessionFlag = core::hook<IGameEventLog>().sessionFlag;  // it belongs to the run
            core::provide<IPopupRequests>(screens);
            core::provide<IGameEventLog>(log);
            core::provide<IGameBar>(bar);
            core::provide<ILeaderboard>(leaderboard);
            core::provide<IDailyQuests>(quests);
            core::provide<IAds>(ads);
            // What the remote fetch sets: the double chance is possible up to 2^307.
            RemoteConfigManager::instance().doubleMax = std::ldexp(1.0, 307);
        });
        look();
    }

    /// What the game reported since the previous look, with the driver's dump of now.
    Seen look() {
        nlohmann::json now = keepReports();
        Seen s = std::move(pending_);
        pending_ = {};
        s.state = std::move(now);
        return s;
    }
    int taps() {
        return inWorld([] { return platform::Haptics::count(); });
    }
    RemoteConfigManager& remote() {
        return inWorld([]() -> RemoteConfigManager& { return RemoteConfigManager::instance(); });
    }
    bool idle() {
        return inWorld([] { return core::hook<IPlayControl>().IsLongRest(); });
    }
    GameManager& game() {
        return inWorld([]() -> GameManager& { return GameManager::instance(); });
    }
    /// Fire into `col` through the pointer and stop in the frame the shot lands, before the
    /// merge that follows has finished.
    void fireAndLand(int col) {
        const auto before = keepReports()["board"];
        std::string p = columnPoint(col);
        run("press " + p + "\nrelease " + p);
        // The landing changes the board at once; the merge it starts takes a few frames more.
        bool landed = false;
        for (int frame = 0; frame < 120 && !landed; ++frame) {
            run("wait 0.01");
            landed = keepReports()["board"] != before;
        }
        ASSERT_TRUE(landed) << "the shot did not land";
    }
    /// A new game in play, started as the end screen starts one.
    void newGame() {
        inWorld([] { GameManager::instance().Restart(0, 0); });
        run("taptoplay\nwait 0.3");
    }
    /// Reseed the rules' generator: their next draws are those of a fresh generator of `seed`.
    void reseed(uint64_t seed) {
        inWorld([seed] { GameManager::instance().play.rng.seed(seed); });
    }

  private:
    /// The driver's dump; the events and sounds it takes are kept for the next look.
    nlohmann::json keepReports() {
        nlohmann::json d = dump();
        for (auto& e : d["events"]) pending_.events.push_back(e["name"]);
        for (auto& n : d["sounds"]) pending_.sounds.push_back(n);
        return d;
    }
    Seen pending_;
    static std::string columnPoint(int col) {
        engine::Camera cam;
        engine::Vec2 c = cam.worldToCanvas({GameManager::GetBlockX(col), 0.5f});
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f %.3f", c.x, engine::Camera::kRefHeight - c.y);
        return buf;
    }
};
