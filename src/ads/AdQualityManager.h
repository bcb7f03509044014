#pragma once
// Starts the ad-quality monitor at launch with the mediation app key and, once the analytics
// platform is up, names the player to it by the platform's app-instance id. It has nothing
// to offer the rest of the game and survives scene loads.
#include <memory>
#include <string>

#include "engine/Coroutine.h"
#include "engine/Node.h"
#include "framework/MonoSingleton.h"

namespace services {
class IAdQualitySdk;
}

namespace AFramework::Ads {

class AdQualityManager : public engine::Node, public MonoSingleton<AdQualityManager> {
  public:
    explicit AdQualityManager(std::shared_ptr<services::IAdQualitySdk> sdk);
    ~AdQualityManager() override;
    void onCreated() override;
    bool wantsUpdate() const override { return false; }
    /// The monitor it started (the driver and tests look at the local one).
    services::IAdQualitySdk* sdk() const { return sdk_.get(); }

  private:
    void onStarted(bool ok, const std::string& reason);
    engine::Task C_HandUserId();

    std::shared_ptr<services::IAdQualitySdk> sdk_;
    std::string appKey_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace AFramework::Ads
