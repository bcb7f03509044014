#pragma once
// The loading scene: the wordmark, two blocks merging again and again, a progress bar and a
// tip line. It holds the game scene back
// until the consent flow no longer needs the player, the remote configuration has finished
// (or its time has run out) and, when the configuration asks for it, the store offers the
// version that runs. A store offering another version leaves the update panel up for good.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace engine {
class Label;
class Image;
class World;
}  // namespace engine
namespace platform {
class HttpWorker;
class IHttpClient;
}  // namespace platform
class PopupButton;

namespace app {

class LoadingMerge;

/// The gate's decisions, free of the scene (the loader feeds it once per frame).
class StartupGate {
  public:
    enum class Phase { Consent, RemoteConfig, VersionCheck, Open, UpdatePanel };
    static constexpr float kEarliest = 2.f;  ///< seconds before the game may open
    static constexpr float kLatest = 4.f;    ///< the longest wait for the remote configuration

    /// One frame of `dt` unscaled seconds. Answers true when the version check must start.
    bool Step(float dt, bool consentPending, bool remoteFinished, bool shouldForceUpdate);
    /// The version check's answer.
    void VersionChecked(bool updateNeeded);
    Phase phase() const { return phase_; }
    float timer() const { return timer_; }
    /// 0..1 for the progress bar.
    float progress() const;
    static const char* Name(Phase phase);

  private:
    Phase phase_ = Phase::Consent;
    float timer_ = 0;
};

/// True when the store page lists a version other than `running`: the three-digit matches
/// of the page's version marker, else the two-digit ones, compared in order.
bool StoreOffersOtherVersion(const std::string& page, const std::string& running);

class SceneLoader : public engine::Node {
  public:
    static constexpr const char* kUpdateTitle = "UPDATE NEEDED";
    static constexpr const char* kUpdateText =
        "There is a newer version available for\ndownload! Please udpate the app by\nvisiting "
        "the Play Store";
    /// `activate` builds the game scene; `http` fetches the store page.
    SceneLoader(std::function<void()> activate, std::shared_ptr<platform::IHttpClient> http);
    ~SceneLoader() override;
    void onStart() override;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

    void UpToDate();
    void ForceUpdate();
    void OnUpdateClicked();
    void CheckForceUpdate();
    const StartupGate& gate() const { return gate_; }
    /// The loader of the current world while it runs, else null.
    static SceneLoader* current();
    /// The tips the loading screen shows, one per start-up, about the game's real rules.
    static const std::vector<std::string>& Tips();
    /// The tip on screen.
    const std::string& tip() const;

  private:
    StartupGate gate_;
    std::function<void()> activate_;
    std::shared_ptr<platform::IHttpClient> http_;
    std::unique_ptr<platform::HttpWorker> worker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    engine::Image* panel_ = nullptr;
    engine::Image* bar_ = nullptr;
    engine::Image* fill_ = nullptr;
    engine::Label* logo_ = nullptr;
    LoadingMerge* show_ = nullptr;
    engine::Label* tip_ = nullptr;
    engine::Image* forceUpdatePanel_ = nullptr;
    engine::Label* content_ = nullptr;
    PopupButton* update_ = nullptr;
    bool activated_ = false;
};

}  // namespace app
