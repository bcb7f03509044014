#pragma once
// A social network's app-events service. The stand-in records its calls (initialisation, the
// activate-app call and credits spent) as lines of its own file in the data folder.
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
    /// `amount` of the game's currency was spent on `content`.
    virtual void LogSpentCredits(const std::string& content, int amount) = 0;
};

class LocalSocialEvents : public ISocialEvents {
  public:
    LocalSocialEvents(std::unique_ptr<EventSink> sink,
                      std::shared_ptr<engine::MainThreadQueue> queue);
    ~LocalSocialEvents() override { *alive_ = false; }
    bool IsInitialized() const override { return initialized_; }
    void InitAsync(std::function<void()> done) override;
    void ActivateApp() override;
    void LogSpentCredits(const std::string& content, int amount) override;

    /// The name of a spend's line in the file.
    static constexpr const char* kSpentCredits = "spent_credits";

  private:
    std::unique_ptr<EventSink> sink_;
    std::shared_ptr<engine::MainThreadQueue> queue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool initialized_ = false;
};

}  // namespace services
