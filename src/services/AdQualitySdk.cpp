/*
 * A start is judged at once, but its outcome is stored and reported only by a task on the queue,
 * so user ids arriving before that task has run are ignored.
 */
#include "services/AdQualitySdk.h"

#include "engine/MainThreadQueue.h"

namespace services {

LocalAdQuality::LocalAdQuality(std::shared_ptr<engine::MainThreadQueue> queue, bool refuseStart)
    : queue_(std::move(queue)), refuseStart_(refuseStart) {}

void LocalAdQuality::Initialize(const std::string& appKey, const AdQualityOptions& options,
                                Done done) {
    const bool ok = !appKey.empty() && !refuseStart_;
    const std::string reason = appKey.empty() ? "no app key" : ok ? "" : "the app key is unknown";
    // The answer comes a frame later, as a real start's would.
    queue_->post([this, alive = alive_, options, ok, reason, done = std::move(done)] {
        // The task shares ownership of the flag, so it can test it after the destructor has
        // cleared it and freed the object.
        if (!*alive) return;
        if (ok) {
            started_ = true;
            options_ = options;
        }
        if (done) done(ok, reason);
    });
}

void LocalAdQuality::SetUserId(const std::string& userId) {
    if (started_) options_.userId = userId;
}

}  // namespace services
