#pragma once
// The three backends of the tracking hub, each over one outside service: the general
// analytics service, a social network's app events and an install-attribution service.
#include <memory>
#include <string>

#include "analytics/IAnalytic.h"
#include "services/EventSink.h"

namespace services {
class ISocialEvents;
class IAttributionService;
}  // namespace services

namespace AFramework::Analytics {

/// The general analytics service (through `ServicesInstance`).
class AnalyticsBackend : public IAnalytic {
  public:
    AnalyticsBackend();
    ~AnalyticsBackend() override;
    void Init(const std::vector<std::string>& args) override;
    void TrackEvent(const std::string& eventName) override;
    void TrackEvent(const std::string& eventName, const Parameters& parameters) override;
    void ApplicationOnPause(bool) override {}
    /// Send now, or once the platform has started (the first few events of a run come before
    /// its start; at most `kEarlyMax` wait, later ones are dropped).
    void Track(const std::string& eventName, const Parameters& parameters);
    static constexpr size_t kEarlyMax = 256;

    /// Texts stay texts, floats and doubles become decimal numbers, integers whole numbers,
    /// and anything else its text.
    static services::EventParams Convert(const Parameters& parameters);

  private:
    std::shared_ptr<bool> alive_;
    std::vector<std::pair<std::string, services::EventParams>> early_;
};

/// The social network's app events: it announces the app (at start and on resume) and counts
/// the diamonds spent; the game's other events are not its business.
class SocialAnalytics : public IAnalytic {
  public:
    explicit SocialAnalytics(std::shared_ptr<services::ISocialEvents> sdk);
    ~SocialAnalytics() override;
    void Init(const std::vector<std::string>& args) override;
    void TrackEvent(const std::string&) override {}
    void TrackEvent(const std::string&, const Parameters&) override {}
    void ApplicationOnPause(bool paused) override;
    void LogSpendCreditsEvent(const std::string& contentName, int amount);

  private:
    std::shared_ptr<services::ISocialEvents> sdk_;
    std::shared_ptr<bool> alive_;
};

/// The install-attribution service: receives only the limited events, as texts.
class AttributionAnalytics : public IAnalytic {
  public:
    explicit AttributionAnalytics(std::shared_ptr<services::IAttributionService> sdk);
    void Init(const std::vector<std::string>& args) override;
    void TrackEvent(const std::string& eventName) override;
    void TrackEvent(const std::string& eventName, const Parameters& parameters) override;
    void ApplicationOnPause(bool) override {}
    /// The service's identifier of this install while started; "" otherwise.
    std::string InstallId();

  private:
    std::shared_ptr<services::IAttributionService> sdk_;
};

/// A parameter value as text (bools as "true" / "false").
std::string ParamText(const ParamValue& value);

}  // namespace AFramework::Analytics
