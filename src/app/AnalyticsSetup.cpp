#include "app/AnalyticsSetup.h"

#include <algorithm>

#include "analytics/AnonymousSignIn.h"
#include "analytics/CrashReportingInit.h"
#include "analytics/RemoteConfigManager.h"
#include "analytics/ServicesInstance.h"
#include "analytics/TrackingManager.h"
#include "data/GameData.h"
#include "engine/World.h"
#include "framework/GameConfig.h"
#include "platform/CrashHandler.h"
#include "platform/DataFolder.h"
#include "platform/DeviceId.h"
#include "platform/Http.h"
#include "services/AnalyticsPlatform.h"
#include "services/AttributionService.h"
#include "services/EventSink.h"
#include "services/IpLookup.h"
#include "services/PushMessaging.h"
#include "services/RemoteConfigService.h"
#include "services/SocialEvents.h"

namespace app {

namespace {
int millis(const GameConfig& cfg, const std::string& key, double fallbackSeconds,
           double maxSeconds) {
    double s = std::clamp(cfg.number(key, fallbackSeconds), 0.0, maxSeconds);
    return static_cast<int>(s * 1000);
}
// The run's one IP lookup lives as long as the world's lasting objects.
class IpLookupNode : public engine::Node {
  public:
    IpLookupNode() : engine::Node("IpLookup") {}
    services::IpLookup lookup;
};
}  // namespace

void startAnalytics(engine::World& world, const AnalyticsSetupOptions& options) {
    using namespace AFramework::Analytics;
    const GameConfig& cfg = GameConfig::current();
    const auto folder = platform::DataFolder::path();
    auto queue = world.mainQueue;
    auto http = std::make_shared<platform::CurlHttpClient>();
    const services::EventContext context{services::randomHexId(), platform::DeviceId::get(),
                                         ZORBLY_VERSION};

    services::EventSinkOptions general;
    general.logFile = folder / "events.jsonl";
    general.collector = cfg.text("analytics.collector");
    general.queueFolder = folder / "collector-queue";
    general.batchSize =
        static_cast<size_t>(std::clamp(cfg.number("analytics.batchSize", 50), 1.0, 1000.0));
    general.queueLimit =
        static_cast<size_t>(std::clamp(cfg.number("analytics.queueLimit", 10000), 1.0, 1e6));
    general.sealMillis = millis(cfg, "analytics.batchSeconds", 2, 3600);
    general.timeoutMillis = std::max(1, millis(cfg, "analytics.timeoutSeconds", 5, 60));
    general.retryBaseMillis = std::max(1, millis(cfg, "analytics.retrySeconds", 1, 3600));
    general.retryMaxMillis =
        std::max(general.retryBaseMillis, millis(cfg, "analytics.retryMaxSeconds", 60, 86400));
    auto platformService = std::make_shared<services::LocalAnalyticsPlatform>(
        std::make_unique<services::EventSink>(general, context, http), queue);
    ServicesInstance::UsePlatform(platformService);
    platformService->SetIpAddress(services::IpLookup::Stored());
    if (const std::string address = cfg.text("ipLookup.address"); !address.empty()) {
        std::weak_ptr<services::LocalAnalyticsPlatform> weak = platformService;
        world.persistentRoot().add<IpLookupNode>()->lookup.Request(
            address, http, queue,
            [weak](const std::string& ip) {
                if (auto p = weak.lock()) p->SetIpAddress(ip);
            },
            std::max(1, millis(cfg, "ipLookup.timeoutSeconds", 5, 60)));
    }

    services::EventSinkOptions socialFile;
    socialFile.logFile = folder / "social-events.jsonl";
    services::EventSinkOptions attributionFile;
    attributionFile.logFile = folder / "attribution-events.jsonl";
    TrackingManager::Outlets outlets;
    outlets.social = std::make_shared<services::LocalSocialEvents>(
        std::make_unique<services::EventSink>(socialFile, context, nullptr), queue);
    outlets.attribution = std::make_shared<services::LocalAttributionService>(
        std::make_unique<services::EventSink>(attributionFile, context, nullptr));
    outlets.attributionKey = cfg.text("attribution.key");
    outlets.storeAppId = cfg.text("attribution.storeAppId");
    TrackingManager::UseOutlets(std::move(outlets));
    TrackingManager::instance();

    world.persistentRoot().add<AnonymousSignIn>();

    // Crash reports take the collector's road to their own endpoint, with its time-outs.
    CrashReportingInit::Setup crash;
    crash.delivery.reportFolder = folder / platform::CrashHandler::kFolder;
    crash.delivery.queue = general;
    crash.delivery.queue.collector = cfg.text("crashReports.endpoint");
    crash.delivery.queue.queueFolder = folder / "crash-queue";
    crash.delivery.maxReportBytes = static_cast<size_t>(
        std::clamp(cfg.number("crashReports.maxReportKiB", 1024), 1.0, 65536.0) * 1024);
    // No device id: a report needs none to be read, and it may travel to another party.
    crash.context = {context.session, "", context.version};
    crash.http = http;
    crash.push = std::make_shared<services::LocalPushMessaging>();
    crash.notificationsAllowed = [] { return GameData::IsEnableNoti(); };
    world.persistentRoot().add<CrashReportingInit>(std::move(crash));

    services::RemoteConfigOptions rco;
    rco.address = options.remoteConfigAddress.empty() ? cfg.text("remoteConfig.address")
                                                      : options.remoteConfigAddress;
    rco.timeoutMillis = std::max(1, millis(cfg, "remoteConfig.timeoutSeconds", 5, 60));
    rco.activeFile = folder / services::LocalRemoteConfigService::kActiveFileName;
    world.persistentRoot().add<RemoteConfigLoader>(
        std::make_shared<services::LocalRemoteConfigService>(rco, http, queue));
}

}  // namespace app
