#pragma once
// What the game needs of a header-bidding SDK: a price bid for a banner or an interstitial
// slot before the mediation SDK loads it. Answers arrive on the SDK's own thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace services {

struct BidRequest {
    enum class Kind { Banner, StaticInterstitial, VideoInterstitial };
    Kind kind;
    int width = 0, height = 0;
    std::string slot;
};

struct BidResponse {
    double price = 0;
    std::string slot;
    BidRequest::Kind kind = BidRequest::Kind::Banner;
};

class IHeaderBiddingSdk {
  public:
    using Success = std::function<void(const BidResponse&)>;
    using Failure = std::function<void(const std::string& error)>;
    virtual ~IHeaderBiddingSdk() = default;

    virtual void Init(const std::string& appId) = 0;
    virtual void AllowGeolocation(bool allow) = 0;
    virtual void SetCustomRichMediaPolicy() = 0;
    virtual void SetMediationPartner(const std::string& name) = 0;
    virtual void SetRichMediaVersions(const std::vector<std::string>& versions) = 0;

    virtual std::shared_ptr<BidRequest> CreateBannerRequest(int width, int height,
                                                            const std::string& slot) = 0;
    virtual std::shared_ptr<BidRequest> CreateInterstitialRequest(const std::string& slot) = 0;
    virtual std::shared_ptr<BidRequest> CreateVideoInterstitialRequest(int width, int height,
                                                                       const std::string& slot) = 0;
    /// Ask for a bid; exactly one of the two answers follows, on the SDK's thread.
    virtual void Load(std::shared_ptr<BidRequest> request, Success ok, Failure fail) = 0;
    virtual void ReleaseFetcher(const std::shared_ptr<BidRequest>& request) = 0;

    /// The mediation SDK's network data for a winning bid.
    virtual std::string NetworkData(const BidResponse& response) = 0;
    /// The mediation SDK's key of this bidder's network.
    virtual std::string NetworkKey() const = 0;
};

}  // namespace services
