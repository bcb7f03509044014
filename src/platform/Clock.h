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
    /// Seconds the device's local time is ahead of UTC at the UTC time `unixSeconds`.
    virtual int64_t localOffsetSeconds(int64_t unixSeconds) const = 0;
};

class SystemClock : public IClock {
  public:
    int64_t nowUnixMillis() const override;
    int64_t localOffsetSeconds(int64_t unixSeconds) const override;
};

/// A clock that stands still until it is set or advanced.
class ManualClock : public IClock {
  public:
    explicit ManualClock(int64_t unixMillis = 0) : now_(unixMillis) {}
    int64_t nowUnixMillis() const override { return now_; }
    int64_t localOffsetSeconds(int64_t) const override { return offset_; }
    void set(int64_t unixMillis) { now_ = unixMillis; }
    void advance(int64_t millis) { now_ += millis; }
    /// The device's time zone, as seconds ahead of UTC (0: the device runs on UTC).
    void setLocalOffset(int64_t seconds) { offset_ = seconds; }

  private:
    int64_t now_;
    int64_t offset_ = 0;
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

/// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);
/// Whole days since 1970-01-01 of a time in seconds (rounded down, also before 1970).
inline int64_t floorDays(int64_t unixSeconds) {
    return unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
}

/// "2026-12-24T00:00:05Z" for a time in seconds since the epoch.
std::string formatIsoUtc(int64_t unixSeconds);
/// The seconds of an ISO UTC text ("2026-12-24T00:00:05Z", a date alone means midnight);
/// false when the text is not one.
bool parseIsoUtc(const std::string& text, int64_t& unixSeconds);

}  // namespace platform
