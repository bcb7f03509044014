#include "services/AnalyticsPlatform.h"

#include "engine/MainThreadQueue.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

namespace services {

LocalAnalyticsPlatform::LocalAnalyticsPlatform(std::unique_ptr<EventSink> sink,
                                               std::shared_ptr<engine::MainThreadQueue> queue)
    : sink_(std::move(sink)), queue_(std::move(queue)) {}

void LocalAnalyticsPlatform::CheckAndFixDependenciesAsync(
    std::function<void(bool, std::string)> done) {
    // Nothing to install locally; the answer still comes back later, as a real one would.
    queue_->post([done = std::move(done)] { done(true, "Available"); });
}

void LocalAnalyticsPlatform::LogEvent(const std::string& name, EventParams params) {
    if (!collecting_) return;
    if (!ip_.empty()) params.emplace_back("ip", ip_);
    sink_->push({name, std::move(params), platform::clock().nowUnixMillis()});
}

namespace {
/// The installation's identifier under `key`, made the first time; "" when it cannot be kept.
std::string installationId(const char* key) {
    auto& store = platform::settings();
    std::string id = store.getText(key, "");
    if (id.empty()) {
        id = randomHexId();
        if (!store.setText(key, id)) id.clear();
    }
    return id;
}
}  // namespace

void LocalAnalyticsPlatform::SignInAnonymouslyAsync(std::function<void(bool, std::string)> done) {
    const std::string id = installationId("AnonymousUserId");
    queue_->post([done = std::move(done), id] { done(!id.empty(), id); });
}

void LocalAnalyticsPlatform::GetAppInstanceIdAsync(std::function<void(bool, std::string)> done) {
    const std::string id = installationId("AppInstanceId");
    queue_->post([done = std::move(done), id] { done(!id.empty(), id); });
}

}  // namespace services
