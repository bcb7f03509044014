#pragma once
// An install-attribution service: events with text parameters and an identifier of this
// install. The stand-in writes the events to its own file in the data folder and keeps the
// identifier in the stored settings under "AttributionInstallId".
#include <map>
#include <memory>
#include <string>

#include "services/EventSink.h"

namespace services {

class IAttributionService {
  public:
    virtual ~IAttributionService() = default;
    virtual void SendEvent(const std::string& name,
                           const std::map<std::string, std::string>& values) = 0;
    /// This install's identifier (made on first use).
    virtual std::string InstallId() = 0;
    // The service's own names: its ad-view and ad-click events, their ad-type parameter, and
    // the parameter that carries its identifier on the other services' events.
    virtual std::string AdViewEvent() const { return "attribution_ad_view"; }
    virtual std::string AdClickEvent() const { return "attribution_ad_click"; }
    virtual std::string AdTypeParam() const { return "ad_type"; }
    virtual std::string IdParam() const { return "attribution_id"; }
};

class LocalAttributionService : public IAttributionService {
  public:
    explicit LocalAttributionService(std::unique_ptr<EventSink> sink) : sink_(std::move(sink)) {}
    void SendEvent(const std::string& name,
                   const std::map<std::string, std::string>& values) override;
    std::string InstallId() override;

  private:
    std::unique_ptr<EventSink> sink_;
    std::string id_;
};

}  // namespace services
