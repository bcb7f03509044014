#pragma once
// The device's public IP address, looked up once per run from a configured lookup service.
// Only an answer that is an IPv4 or IPv6 address text is taken; the last good one is kept in
// the settings database under "current_ip" and used while offline. Nothing decides behaviour
// by this address: the analytics backend only attaches it to its events.
#include <functional>
#include <memory>
#include <string>

#include "platform/Http.h"

namespace engine {
class MainThreadQueue;
}

namespace services {

/// True when `text` is exactly an IPv4 or IPv6 address (no spaces, ports or brackets).
bool isIpAddress(const std::string& text);
/// The address in a lookup answer: a JSON object's "query" (or "ip") member, or the whole
/// answer as plain text (a line end allowed); "" when it holds no valid address.
std::string ipFromAnswer(const std::string& body);

class IpLookup {
  public:
    static constexpr const char* kStoredKey = "current_ip";
    /// The stored address when it is valid, else "".
    static std::string Stored();
    /// Ask `address` once (a time-out of `timeoutMillis`); `done(ip)` runs on the main thread
    /// with the address to use: the answer when valid (and stored), else the stored one.
    void Request(const std::string& address, std::shared_ptr<platform::IHttpClient> http,
                 std::shared_ptr<engine::MainThreadQueue> queue,
                 std::function<void(const std::string&)> done, int timeoutMillis = 5000);
    bool requested() const { return requested_; }

  private:
    bool requested_ = false;
    std::unique_ptr<platform::HttpWorker> worker_;
};

}  // namespace services
