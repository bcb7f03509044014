#pragma once
// The general analytics platform: its start (the dependency check that yields the app
// instance), its event log and its anonymous accounts. The local stand-in writes every event
// to the event log of the data folder and, when a collector is configured, sends it there.
#include <functional>
#include <memory>
#include <string>

#include "services/EventSink.h"

namespace engine {
class MainThreadQueue;
}

namespace services {

class IAnalyticsPlatform {
  public:
    virtual ~IAnalyticsPlatform() = default;
    /// Check (and fix) what the platform needs; `done(available, status)` runs on the main
    /// thread.
    virtual void CheckAndFixDependenciesAsync(std::function<void(bool, std::string)> done) = 0;
    virtual void SetUserId(const std::string& id) = 0;
    virtual void SetAnalyticsCollectionEnabled(bool on) = 0;
    /// Log one event with typed parameters; events while collection is off are not kept.
    virtual void LogEvent(const std::string& name, EventParams params) = 0;
    /// The name of the platform's standard login event.
    virtual std::string LoginEventName() const { return "login"; }
    /// Sign in anonymously; `done(ok, accountId)` runs on the main thread.
    virtual void SignInAnonymouslyAsync(std::function<void(bool, std::string)> done) = 0;
    /// The platform's identifier of this app installation; `done(ok, id)` runs on the main
    /// thread.
    virtual void GetAppInstanceIdAsync(std::function<void(bool, std::string)> done) = 0;
};

/// The stand-in: events into an `EventSink`, one anonymous account and one app-instance id per
/// installation (kept in the stored settings under "AnonymousUserId" and "AppInstanceId").
class LocalAnalyticsPlatform : public IAnalyticsPlatform {
  public:
    LocalAnalyticsPlatform(std::unique_ptr<EventSink> sink,
                           std::shared_ptr<engine::MainThreadQueue> queue);
    void CheckAndFixDependenciesAsync(std::function<void(bool, std::string)> done) override;
    void SetUserId(const std::string& id) override { userId_ = id; }
    void SetAnalyticsCollectionEnabled(bool on) override { collecting_ = on; }
    void LogEvent(const std::string& name, EventParams params) override;
    /// The public address every later event carries as "ip" ("" for none).
    void SetIpAddress(const std::string& ip) { ip_ = ip; }
    void SignInAnonymouslyAsync(std::function<void(bool, std::string)> done) override;
    void GetAppInstanceIdAsync(std::function<void(bool, std::string)> done) override;

    EventSink& sink() { return *sink_; }

  private:
    std::unique_ptr<EventSink> sink_;
    std::shared_ptr<engine::MainThreadQueue> queue_;
    std::string userId_;
    std::string ip_;
    bool collecting_ = false;
};

}  // namespace services
