#pragma once
// The local ad network: stands in for the mediation and header-bidding SDKs. It loads
// banners, interstitials and rewarded videos after a latency and fills or fails as its
// settings say, and reports every event on its own thread. A presenter shows its house ads
// in the window; headless, nothing is drawn and the automation driver ends each ad.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "engine/Random.h"
#include "services/HeaderBiddingSdk.h"
#include "services/MediationSdk.h"
#include "services/NetworkThread.h"

class GameConfig;

namespace services {

struct LocalAdSettings {
    double fillBanner = 0.9, fillInterstitial = 0.9, fillRewarded = 0.9;
    double latencyMin = 0.5, latencyMax = 2.0;  ///< seconds of real time
    bool network = true;                        ///< false: the device is offline
    double bidPrice = 0.5;                      ///< the local bidder's price (USD per impression)
    bool bidFail = false;
    double bidLatency = 0.2;
    double revenueBanner = 0.0005, revenueInterstitial = 0.01, revenueRewarded = 0.02;
    /// Some networks report the reward before the close, some after.
    bool rewardedBeforeClosed = true;
    double rewardedRetry = 5;  ///< seconds before a rewarded video that did not fill is retried

    /// From the "ads" section of the configuration; absent or unusable values keep these
    /// defaults. Values are never logged.
    static LocalAdSettings FromConfig(const GameConfig& config);
    double& fill(AdUnit unit);
};

/// Shows the house ads (main thread). The network tells it what to show; the player's
/// answer goes back through Watch, Skip and the click calls.
class IHouseAdPresenter {
  public:
    virtual ~IHouseAdPresenter() = default;
    virtual void ShowFullScreen(AdUnit unit, const std::string& placement) = 0;
    virtual void EndFullScreen() = 0;
    virtual void ShowBannerStrip(BannerEdge edge) = 0;
    virtual void HideBannerStrip() = 0;
};

class LocalAdNetwork : public IMediationSdk, public INetworkReachability {
  public:
    explicit LocalAdNetwork(LocalAdSettings settings = {}, uint64_t seed = 1);
    ~LocalAdNetwork() override;

    // --- the mediation SDK ---
    void Init(const std::string& appKey, const std::vector<AdUnit>& units) override;
    void SetListener(Listener listener) override;
    void LoadBanner(BannerSize size, BannerEdge edge) override;
    void DisplayBanner() override;
    void HideBanner() override;
    void DestroyBanner() override;
    bool IsInterstitialReady() override { return interstitialReady_; }
    void LoadInterstitial() override;
    void ShowInterstitial(const std::string& placement) override;
    bool IsRewardedVideoAvailable() override { return rewardedAvailable_; }
    void ShowRewardedVideo(const std::string& placement) override;
    void OnApplicationPause(bool paused) override { paused_ = paused; }
    void ShouldTrackNetworkState(bool track) override { trackNetwork_ = track; }
    void SetNetworkData(const std::string& networkKey, const std::string& data) override;
    void Update(double realSeconds) override;

    bool IsReachable() const override { return settings_.network; }

    // --- the player (or the driver) ---
    struct Showing {
        AdUnit unit;
        std::string placement;
    };
    const std::optional<Showing>& showing() const { return showing_; }
    /// The full-screen ad plays to its end and closes (a rewarded video pays).
    bool Watch();
    /// The full-screen ad is closed early (a rewarded video pays nothing).
    bool Skip();
    /// The full-screen ad fails while showing.
    bool FailShow();
    /// The player taps the full-screen ad or the banner.
    void ClickFullScreen();
    void ClickBanner();
    bool bannerOnScreen() const { return bannerShown_; }
    BannerEdge bannerEdge() const { return bannerEdge_; }

    // --- the stand-in's own controls ---
    LocalAdSettings& settings() { return settings_; }
    /// Going offline drops what was loaded, as a device without a connection would.
    void SetNetwork(bool on);
    void SetPresenter(IHouseAdPresenter* presenter) { presenter_ = presenter; }
    /// Deliver `event` on the network's thread as if the SDK had raised it (tests).
    void Emit(MediationEvent event);
    std::thread::id threadId() const { return thread_.id(); }
    NetworkThread& thread() { return thread_; }
    bool inited() const { return inited_; }
    bool trackingNetworkState() const { return trackNetwork_; }
    bool paused() const { return paused_; }
    /// The last banner load's size and edge.
    BannerSize lastBannerSize() const { return lastBannerSize_; }
    BannerEdge lastBannerEdge() const { return lastBannerEdgeRequested_; }
    int bannerLoads() const { return bannerLoads_; }
    int bannerDestroys() const { return bannerDestroys_; }
    int interstitialLoads() const { return interstitialLoads_; }
    /// The network data handed in so far (a bid per load).
    int networkDataCount() const { return networkData_; }

  private:
    double latency();
    bool fills(AdUnit unit);
    void deliver(const MediationEvent& event);
    void postAt(double due, MediationEvent event);
    void syncBanner();
    void startRewardedLoad();
    void emitImpression(AdUnit unit, const std::string& placement);
    void endFullScreen();

    LocalAdSettings settings_;
    engine::Random rng_;
    std::mutex listenerMutex_;
    Listener listener_;
    IHouseAdPresenter* presenter_ = nullptr;
    bool inited_ = false;
    bool paused_ = false;
    bool trackNetwork_ = false;
    double now_ = 0;

    std::atomic<bool> interstitialReady_{false};
    std::atomic<bool> rewardedAvailable_{false};
    std::atomic<bool> bannerLoaded_{false};
    bool bannerWanted_ = false;
    bool bannerShown_ = false;
    BannerEdge bannerEdge_ = BannerEdge::Bottom;
    BannerEdge lastBannerEdgeRequested_ = BannerEdge::Bottom;
    BannerSize lastBannerSize_ = BannerSize::Adaptive;
    uint64_t bannerGeneration_ = 0;
    double rewardedNextTry_ = 0;
    bool rewardedLoading_ = false;
    double rewardedLoadDone_ = 0;
    std::optional<Showing> showing_;
    std::optional<double> bid_[3];  ///< a bid waiting for the next impression, by AdUnit
    double lifetimeRevenue_ = 0;
    int bannerLoads_ = 0, bannerDestroys_ = 0, interstitialLoads_ = 0, networkData_ = 0;

    NetworkThread thread_;  // last: joined before the fields its jobs use go away
};

/// The local bidder: answers a bid request with the configured price or a failure.
class LocalBidSource : public IHeaderBiddingSdk {
  public:
    explicit LocalBidSource(LocalAdNetwork& network) : network_(network) {}
    void Init(const std::string&) override { inited_ = true; }
    void AllowGeolocation(bool) override {}
    void SetCustomRichMediaPolicy() override {}
    void SetMediationPartner(const std::string& name) override { partner_ = name; }
    void SetRichMediaVersions(const std::vector<std::string>& versions) override {
        versions_ = versions;
    }
    std::shared_ptr<BidRequest> CreateBannerRequest(int width, int height,
                                                    const std::string& slot) override;
    std::shared_ptr<BidRequest> CreateInterstitialRequest(const std::string& slot) override;
    std::shared_ptr<BidRequest> CreateVideoInterstitialRequest(int width, int height,
                                                               const std::string& slot) override;
    void Load(std::shared_ptr<BidRequest> request, Success ok, Failure fail) override;
    void ReleaseFetcher(const std::shared_ptr<BidRequest>&) override { ++releases_; }
    std::string NetworkData(const BidResponse& response) override;
    std::string NetworkKey() const override { return "localbid"; }

    bool inited() const { return inited_; }
    const std::vector<std::string>& versions() const { return versions_; }
    int requests() const { return requests_; }
    int releases() const { return releases_; }
    const std::shared_ptr<BidRequest>& lastRequest() const { return last_; }

  private:
    LocalAdNetwork& network_;
    bool inited_ = false;
    std::string partner_;
    std::vector<std::string> versions_;
    int requests_ = 0, releases_ = 0;
    std::shared_ptr<BidRequest> last_;
};

}  // namespace services
