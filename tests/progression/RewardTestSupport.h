#pragma once
// A headless game for the wheel, the piggy bank and the skins: a game bar that keeps the
// wallet and records every payment, rewarded videos that are watched or closed early, and
// quests that count the wheel's spins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IDailyQuests.h"
#include "core/IGameBar.h"
#include "data/GameData.h"
#include "data/TimeFromEventHelper.h"
#include "gameplay/BoardFixture.h"
#include "screens/StateManager.h"

namespace rewards_test {

/// One payment or charge through the bar: "diamond", "hammer", "spanner" or "charge".
struct Payment {
    std::string kind;
    int amount;
    bool operator==(const Payment&) const = default;
};

struct RecordingBar : IGameBar {
    std::vector<Payment> payments;
    void IncreaseDiamond(int v, bool, bool) override {
        payments.push_back({"diamond", v});
        GameData::IncreaseDiamond(v);
    }
    void DecreaseDiamond(int v) override {
        payments.push_back({"charge", v});
        GameData::IncreaseDiamond(-v);
    }
    void IncreaseHammer(int n, bool) override {
        payments.push_back({"hammer", n});
        GameData::AddFreeHammer(n);
    }
    void IncreaseSpanner(int n, bool) override {
        payments.push_back({"spanner", n});
        GameData::AddFreeSpanner(n);
    }
};

struct Videos : IAds {
    bool watched = true;
    bool loaded = true;
    int shown = 0;
    std::vector<std::string> placements;
    bool IsRewardedVideoAvailable() override { return loaded; }
    void ShowRewardedVideo(std::function<void(bool)> done, const std::string& where) override {
        ++shown;
        placements.push_back(where);
        done(watched);
    }
};

struct SpinQuests : IDailyQuests {
    int spins = 0;
    void OnWatchVideoRewardToSpin() override { ++spins; }
};

class Rewards : public Board {
  public:
    explicit Rewards(const std::string& preset = "", uint64_t seed = 7, const std::string& dir = "")
        : Board(seed, false, dir, "setting finishTutorial int 1\n" + preset) {
        // A fixed day on which the home screen has already shown its daily popups.
        run("clock set 2026-12-24T10:00:00Z");
        engine::World::Scope s(app().world());
        for (const char* key : {"DailyReward", "AutoShowPiggyBank", "AutoShowSpinWheel"})
            TimeFromEventHelper::OnEventExecute(key);
        core::provide<IGameBar>(bar);
        core::provide<IAds>(ads);
        core::provide<IDailyQuests>(quests);
    }
    std::shared_ptr<RecordingBar> bar = std::make_shared<RecordingBar>();
    std::shared_ptr<Videos> ads = std::make_shared<Videos>();
    std::shared_ptr<SpinQuests> quests = std::make_shared<SpinQuests>();

    template <class F>
    decltype(auto) in(F f) {
        engine::World::Scope s(app().world());
        return f();
    }
    template <class T>
    T& popup(const std::string& name) {
        return in(
            [&]() -> T& { return *dynamic_cast<T*>(StateManager::instance()->FindPopup(name)); });
    }
    std::vector<std::string> showing() {
        return in([] {
            std::vector<std::string> names;
            for (const GameState* p : StateManager::instance()->ShowingPopups())
                names.push_back(p->name());
            return names;
        });
    }
    std::string tap(const std::string& path) { return driver().execute("tap " + path); }
    bool tappable(const std::string& path) {
        const auto b = driver().tappablePaths();
        return std::find(b.begin(), b.end(), path) != b.end();
    }
    /// Step single frames, calling `each` after every one.
    template <class F>
    void frames(int n, F each) {
        for (int i = 0; i < n; ++i) {
            app().step(1.f / 60);
            in(each);
        }
    }
};

}  // namespace rewards_test
