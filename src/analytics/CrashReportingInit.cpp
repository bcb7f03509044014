#include "analytics/CrashReportingInit.h"

#include "analytics/ServicesInstance.h"
#include "engine/Log.h"
#include "services/PushMessaging.h"

namespace AFramework::Analytics {

CrashReportingInit::CrashReportingInit(Setup setup)
    : engine::Node("CrashReportingInit"), setup_(std::move(setup)) {}

CrashReportingInit::~CrashReportingInit() {
    *alive_ = false;
}

void CrashReportingInit::onStart() {
    ServicesInstance::ChecAndTryInit([this, alive = alive_] {
        if (*alive) started();
    });
}

void CrashReportingInit::started() {
    if (!setup_.delivery.queue.collector.empty() && setup_.http && !delivery_)
        delivery_ = std::make_unique<services::CrashReportDelivery>(setup_.delivery, setup_.context,
                                                                    setup_.http);
    if (setup_.push && setup_.notificationsAllowed && setup_.notificationsAllowed()) {
        // The token is a key to this device: its arrival is logged, never its value, and the
        // log ends up in crash reports.
        setup_.push->Subscribe(
            [](const std::string& token) {
                engine::logLine("Push: token received (" + std::to_string(token.size()) +
                                " characters)");
            },
            [](const std::string& sender) { engine::logLine("Push: message from " + sender); });
    }
}

}  // namespace AFramework::Analytics
