/*
 * Writes each call as an event stamped with the current time into the sink, or writes nothing when
 * there is no sink; initialisation waits its turn in the main-thread queue, while the other calls
 * write at once.
 */
#include "services/SocialEvents.h"

#include "engine/MainThreadQueue.h"
#include "platform/Clock.h"

namespace services {

LocalSocialEvents::LocalSocialEvents(std::unique_ptr<EventSink> sink,
                                     std::shared_ptr<engine::MainThreadQueue> queue)
    : sink_(std::move(sink)), queue_(std::move(queue)) {}

void LocalSocialEvents::InitAsync(std::function<void()> done) {
    queue_->post([this, alive = alive_, done = std::move(done)] {
        // The destructor clears this shared flag, so a task still queued by then returns before it
        // touches a member.
        if (!*alive) return;
        initialized_ = true;
        if (sink_) sink_->push({"initialize", {}, platform::clock().nowUnixMillis()});
        if (done) done();
    });
}

void LocalSocialEvents::ActivateApp() {
    if (sink_) sink_->push({"activate_app", {}, platform::clock().nowUnixMillis()});
}

void LocalSocialEvents::LogSpentCredits(const std::string& content, int amount) {
    if (!sink_) return;
    sink_->push({kSpentCredits,
                 {{"content", content}, {"amount", static_cast<int64_t>(amount)}},
                 platform::clock().nowUnixMillis()});
}

}  // namespace services
