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
    sink_->push({name, std::move(params), platform::clock().nowUnixMillis()});
}

void LocalAnalyticsPlatform::SignInAnonymouslyAsync(std::function<void(bool, std::string)> done) {
    auto& store = platform::settings();
    std::string id = store.getText("AnonymousUserId", "");
    if (id.empty()) {
        id = randomHexId();
        if (!store.setText("AnonymousUserId", id)) id.clear();
    }
    queue_->post([done = std::move(done), id] { done(!id.empty(), id); });
}

}  // namespace services
