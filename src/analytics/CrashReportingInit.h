#pragma once
// Crash reporting of the analytics platform: once the platform's app instance is up, the
// reports earlier runs left behind go to the crash endpoint, and, when the player allows
// notifications, push messages are subscribed to.
#include <functional>
#include <memory>
#include <optional>

#include "engine/Node.h"
#include "services/CrashReportDelivery.h"

namespace services {
class IPushMessaging;
}

namespace AFramework::Analytics {

class CrashReportingInit : public engine::Node {
  public:
    struct Setup {
        /// Its queue's `collector` is the crash endpoint; empty keeps the reports locally.
        services::CrashDeliveryOptions delivery;
        services::EventContext context;
        std::shared_ptr<platform::IHttpClient> http;
        std::shared_ptr<services::IPushMessaging> push;
        std::function<bool()> notificationsAllowed;
    };
    explicit CrashReportingInit(Setup setup);
    ~CrashReportingInit() override;
    void onStart() override;

  private:
    void started();

    Setup setup_;
    std::unique_ptr<services::CrashReportDelivery> delivery_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace AFramework::Analytics

using AFramework::Analytics::CrashReportingInit;
