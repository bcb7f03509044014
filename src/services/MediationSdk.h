#pragma once
// What the game needs of an ad mediation SDK: banners, interstitials, rewarded videos and
// their events. The local ad network implements it; a real SDK would sit behind the same
// operations. Events arrive on the SDK's own thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace services {

enum class AdUnit { RewardedVideo, Interstitial, Banner };
enum class BannerSize { Adaptive, Standard };  ///< Standard is 320 x 50
enum class BannerEdge { Top, Bottom };

/// One impression as the SDK reports it.
struct ImpressionData {
    std::string adUnit;  ///< "banner", "interstitial" or "rewarded_video"
    std::string adNetwork, country, instanceName, instanceId, placement, ab;
    std::optional<double> revenue;
    double lifetimeRevenue = 0;
    int conversionValue = 0;
};

struct MediationEvent {
    enum class Kind {
        RewardedOpened,
        RewardedClosed,
        RewardedAvailable,
        RewardedUnavailable,
        Rewarded,
        RewardedShowFailed,
        RewardedClicked,
        InterstitialReady,
        InterstitialLoadFailed,
        InterstitialShowSucceeded,
        InterstitialShowFailed,
        InterstitialClicked,
        InterstitialOpened,
        InterstitialClosed,
        BannerLoaded,
        BannerLoadFailed,
        BannerClicked,
        BannerScreenPresented,
        BannerScreenDismissed,
        BannerLeftApplication,
        Impression,
    };
    Kind kind;
    std::string description;  ///< the SDK's text for failures
    ImpressionData impression;
};

/// The event's name for logs and tests ("InterstitialClosed").
const char* eventName(MediationEvent::Kind kind);

class IMediationSdk {
  public:
    using Listener = std::function<void(const MediationEvent&)>;
    virtual ~IMediationSdk() = default;

    virtual void Init(const std::string& appKey, const std::vector<AdUnit>& units) = 0;
    /// Receiver of every event; called on the SDK's thread.
    virtual void SetListener(Listener listener) = 0;

    virtual void LoadBanner(BannerSize size, BannerEdge edge) = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void DestroyBanner() = 0;

    virtual bool IsInterstitialReady() = 0;
    virtual void LoadInterstitial() = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;

    virtual bool IsRewardedVideoAvailable() = 0;
    virtual void ShowRewardedVideo(const std::string& placement) = 0;

    virtual void OnApplicationPause(bool paused) = 0;
    virtual void ShouldTrackNetworkState(bool track) = 0;
    /// A price bid for the next load of one network's slot.
    virtual void SetNetworkData(const std::string& networkKey, const std::string& data) = 0;

    /// Once per frame with the game's real time; a stand-in keeps its clock by it.
    virtual void Update(double /*realSeconds*/) {}
};

/// Whether the device can reach the network.
class INetworkReachability {
  public:
    virtual ~INetworkReachability() = default;
    virtual bool IsReachable() const = 0;
};

}  // namespace services
