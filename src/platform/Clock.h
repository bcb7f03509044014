#pragma once
// Every wall-clock read of the game goes through the world's clock, so tests and the driver
// can set the date. Game time is the engine's and is separate.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class IClock {
  public:
    virtual ~IClock() = default;
    /// Milliseconds since 1970-01-01T00:00:00Z.
    virtual int64_t nowUnixMillis() const = 0;
};

class SystemClock : public IClock {
  public:
    int64_t nowUnixMillis() const override;
};

/// A clock that stands still until it is set or advanced.
class ManualClock : public IClock {
  public:
    explicit ManualClock(int64_t unixMillis = 0) : now_(unixMillis) {}
    int64_t nowUnixMillis() const override { return now_; }
    void set(int64_t unixMillis) { now_ = unixMillis; }
    void advance(int64_t millis) { now_ += millis; }

  private:
    int64_t now_;
};

/// The current world's clock (the system clock unless one was installed).
IClock& clock();
/// Install `c` as the current world's clock.
void useClock(std::shared_ptr<IClock> c);

/// Seconds since the epoch, from the current world's clock.
inline int64_t nowUnixSeconds() {
    const int64_t ms = clock().nowUnixMillis();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

/// "2026-12-24T00:00:05Z" for a time in seconds since the epoch.
std::string formatIsoUtc(int64_t unixSeconds);
/// The seconds of an ISO UTC text ("2026-12-24T00:00:05Z", a date alone means midnight);
/// false when the text is not one.
bool parseIsoUtc(const std::string& text, int64_t& unixSeconds);

}  // namespace platform
