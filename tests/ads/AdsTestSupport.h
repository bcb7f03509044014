#pragma once
// A world with the screen manager and the ad manager on a local ad network whose every load
// fills after a fixed latency, so each test knows when an answer arrives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdsManager.h"
#include "analytics/TrackingManager.h"
#include "engine/World.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"
#include "screens/StateManager.h"
#include "services/LocalAdNetwork.h"
#include "support/TempWorld.h"

namespace ads_test {

using AFramework::Ads::AdsManager;
using AFramework::Ads::MediationAdapter;
using services::LocalAdNetwork;

inline services::LocalAdSettings sureSettings() {
    services::LocalAdSettings s;
    s.fillBanner = s.fillInterstitial = s.fillRewarded = 1;
    s.latencyMin = s.latencyMax = 0.5;
    return s;
}

/// One result of an ad callback and the thread it ran on.
struct Outcome {
    bool result;
    std::thread::id thread;
};

class AdsWorld {
  public:
    static constexpr float kFrame = 1.f / 60.f;

    explicit AdsWorld(services::LocalAdSettings settings = sureSettings(), bool startLoops = true)
        : sm(StateManager::Create(world)) {
        net = std::make_shared<LocalAdNetwork>(settings);
        bidder = std::make_shared<services::LocalBidSource>(*net);
        ads = &AdsManager::instance();
        ads->UseSdk(net, bidder, net.get());
        ads->Init();
        if (startLoops) ads->SetData("");
    }

    engine::World world;
    engine::World::Scope scope{world};
    // Before the screen manager reads its first setting.
    testing_support::TempDataFolder data{true};
    StateManager& sm;
    std::shared_ptr<LocalAdNetwork> net;
    std::shared_ptr<services::LocalBidSource> bidder;
    AdsManager* ads;
    std::vector<Outcome> outcomes;

    MediationAdapter& adapter() { return *ads->_Adapter; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(kFrame);
    }
    /// Whole frames for about `s` seconds of real time.
    void run(float s) { frames(static_cast<int>(std::lround(s * 60))); }
    /// A callback that records what it heard and where.
    std::function<void(bool)> record() {
        return [this](bool r) { outcomes.push_back({r, std::this_thread::get_id()}); };
    }
    /// Run until the rewarded video and an interstitial have loaded.
    void loadFullScreen() {
        for (int i = 0;
             i < 60 * 20 && !(ads->IsRewardAvailable() && ads->IsInterstitialAvailabie()); ++i)
            frames(1);
        ASSERT_TRUE(ads->IsRewardAvailable());
        ASSERT_TRUE(ads->IsInterstitialAvailabie());
    }
    std::vector<std::string> eventNames() {
        std::vector<std::string> names;
        for (auto& e : TrackingManager::TakeEvents()) names.push_back(e.name);
        return names;
    }
};

}  // namespace ads_test
