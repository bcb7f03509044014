#pragma once
// Remotely tunable values with their built-in defaults. Readers read them at the moment of use,
// so a reader that runs before the fetch sees the default. `RemoteConfigLoader`, placed in the
// start-up scene, fetches them once per run. Fetched documents and JSON values (skinPrice) are
// outside texts: they are read through AFramework::ReadJson, within its limits.
#include <memory>
#include <string>

#include "engine/Coroutine.h"
#include "engine/Node.h"
#include "engine/Services.h"
#include "services/RemoteConfigService.h"

struct RemoteConfigManager {
    float interCooldownTime = 30;
    float ratingCooldownTime = 1200;
    float adBreakCooldownTime = 300;
    int numberToShowCompliment = 2048;
    bool canShowSplashAd = true;
    float boosterDiscountPercent = 0;
    std::string freeSkinShare;
    float afkDuration = 59;
    float activeFromAFKDuration = 29;
    std::string newGame;
    int defaultMode = 0;
    bool ShouldForceUpdate = false;
    std::string skinPrice = DefaultSkinPrice();
    std::string customData = "0 0 0";
    int progressBarOption = 0;
    int priceChallengeMode = 3600;
    std::string optionContinue = DefaultOptionContinue();
    bool ShowInterBeforeCompliment = false;
    /// Ask the header-bidding SDK for a price before banner and interstitial loads.
    bool useHeaderBidding = false;
    /// With header bidding: bid on the video interstitial slot instead of the static one.
    bool useHeaderBiddingVideo = false;

    // Not fetched.
    bool isFinish = false;  ///< the fetch sequence has ended, well or not
    double doubleMin = 1024;
    double doubleMax = 0;       ///< 0 until a fetch starts: no double-coin chance before that
    int shareFreeDiamond = 50;  ///< diamonds a shared score earns

    static const char* DefaultSkinPrice();
    static const char* DefaultOptionContinue();

    /// The values of the current world.
    static RemoteConfigManager& instance() {
        return engine::Services::current().get<RemoteConfigManager>();
    }
    /// Tell the skins to re-read their prices (first thing when the game scene starts).
    static void UpdatePara();

    /// The values in force, as a remote document would give them (and the double-chance
    /// window): what a replay needs to judge its moves as the game did.
    nlohmann::json Snapshot() const;
    /// Take the values of a snapshot through the same readers a fetch uses: a value of the
    /// wrong kind or out of range keeps the field. False when it is no object.
    static bool Restore(const nlohmann::json& snapshot, RemoteConfigManager& rc);
};

/// The start-up scene's component that runs the one fetch of a run.
class RemoteConfigLoader : public engine::Node {
  public:
    explicit RemoteConfigLoader(std::shared_ptr<services::IRemoteConfigService> service);
    ~RemoteConfigLoader() override;
    void onCreated() override;
    bool wantsUpdate() const override { return false; }

    /// Read every key from `service` into `rc`; a value of the wrong kind or out of range
    /// keeps the field as it is, with one log line per key.
    static void ReadValues(const services::IRemoteConfigService& service, RemoteConfigManager& rc);
    /// Whether the game can use `value` under `key` (a key it does not read always passes).
    static bool Accepts(const std::string& key, const nlohmann::json& value);

  private:
    engine::Task C_WaitAndFetch();
    void Fetch();

    std::shared_ptr<services::IRemoteConfigService> service_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
