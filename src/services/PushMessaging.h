#pragma once
// Push messages of the analytics platform. The local stand-in has no push server behind it:
// a subscription is taken and nothing ever arrives.
#include <functional>
#include <string>

namespace services {

class IPushMessaging {
  public:
    virtual ~IPushMessaging() = default;
    /// `onToken(token)` when the device's token arrives or changes; `onMessage(sender)` for
    /// each message. Both run on the main thread.
    virtual void Subscribe(std::function<void(const std::string&)> onToken,
                           std::function<void(const std::string&)> onMessage) = 0;
};

class LocalPushMessaging : public IPushMessaging {
  public:
    void Subscribe(std::function<void(const std::string&)>,
                   std::function<void(const std::string&)>) override {}
};

}  // namespace services
