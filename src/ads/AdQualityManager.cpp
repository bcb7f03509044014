/*
 * Starts the ad-quality SDK when the node is created and does nothing if it was given none. The
 * SDK's answer arrives in onStarted, which logs a failure or starts the coroutine that fetches the
 * user id from the analytics platform. Both callbacks check a shared alive flag before they touch
 * the object.
 */
#include "ads/AdQualityManager.h"

#include "ads/AdsManager.h"
#include "analytics/ServicesInstance.h"
#include "engine/Log.h"
#include "services/AdQualitySdk.h"
#include "services/AnalyticsPlatform.h"

namespace AFramework::Ads {

namespace {
/// `text` with every occurrence of `secret` blanked: an SDK's reason may quote the key.
std::string without(std::string text, const std::string& secret) {
    // An empty search text is found at every position, so the loop below would never end.
    if (secret.empty()) return text;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "***");
    return text;
}
}  // namespace

AdQualityManager::AdQualityManager(std::shared_ptr<services::IAdQualitySdk> sdk)
    : engine::Node("AdQualityManager"), sdk_(std::move(sdk)) {
    registerInstance(this);
}

// Callbacks still pending hold their own copy of this pointer, so they read false here and leave
// the destroyed node alone.
AdQualityManager::~AdQualityManager() {
    *alive_ = false;
    unregisterInstance(this);
}

void AdQualityManager::onCreated() {
    if (!sdk_) return;
    appKey_ = ConfigFromFile()->Android.AppId;
    services::AdQualityOptions options;  // no user yet, no test mode, not child-directed
    options.logLevel = services::AdQualityLogLevel::Info;
    sdk_->Initialize(appKey_, options, [this, alive = alive_](bool ok, const std::string& reason) {
        if (*alive) onStarted(ok, reason);
    });
}

void AdQualityManager::onStarted(bool ok, const std::string& reason) {
    if (!ok) {
        engine::logLine("AdQuality: the monitor did not start: " + without(reason, appKey_));
        return;
    }
    StartCoroutine(C_HandUserId());
}

engine::Task AdQualityManager::C_HandUserId() {
    using AFramework::Analytics::ServicesInstance;
    co_await engine::WaitUntil{[] { return ServicesInstance::HasInstance(); }};
    ServicesInstance::sInstance()->GetAppInstanceIdAsync(
        [this, alive = alive_](bool ok, const std::string& id) {
            // After a failure or an empty id the SDK simply keeps running without a user.
            if (*alive && ok && !id.empty()) sdk_->SetUserId(id);
        });
}

}  // namespace AFramework::Ads
