#pragma once
// A social network's app-events service. The stand-in records its calls (initialisation and
// the activate-app call) as lines of its own file in the data folder.
#include <functional>
#include <memory>
#include <string>

#include "services/EventSink.h"

namespace engine {
class MainThreadQueue;
}

namespace services {

class ISocialEvents {
  public:
    virtual ~ISocialEvents() = default;
    virtual bool IsInitialized() const = 0;
    /// Initialise; `done` runs on the main thread.
    virtual void InitAsync(std::function<void()> done) = 0;
    virtual void ActivateApp() = 0;
};

class LocalSocialEvents : public ISocialEvents {
  public:
    LocalSocialEvents(std::unique_ptr<EventSink> sink,
                      std::shared_ptr<engine::MainThreadQueue> queue);
    ~LocalSocialEvents() override { *alive_ = false; }
    bool IsInitialized() const override { return initialized_; }
    void InitAsync(std::function<void()> done) override;
    void ActivateApp() override;

  private:
    std::unique_ptr<EventSink> sink_;
    std::shared_ptr<engine::MainThreadQueue> queue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool initialized_ = false;
};

}  // namespace services
