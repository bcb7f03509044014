#pragma once
// Time stamps of named events in the stored settings, and the calendar-day rule every daily
// feature rests on. Days are UTC calendar days; every read of the time goes through the
// world's clock, so a player who moves the device clock moves every timer with it.
#include <cstdint>
#include <functional>
#include <string>

/// A date-time as 100-nanosecond ticks since 0001-01-01 00:00:00 UTC.
struct EventTime {
    int64_t ticks = 0;

    static constexpr int64_t TICKS_PER_SECOND = 10'000'000;
    /// Ticks of 1970-01-01 00:00:00.
    static constexpr int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;

    static EventTime FromUnixSeconds(int64_t s) {
        return {UNIX_EPOCH_TICKS + s * TICKS_PER_SECOND};
    }
    int64_t UnixSeconds() const;
    int Year() const;
    /// 1 for 1 January, 365 or 366 for 31 December.
    int DayOfYear() const;
    bool operator==(const EventTime&) const = default;
};

class TimeFromEventHelper {
  public:
    /// Bit 62 marks a stored time as UTC.
    static constexpr int64_t UTC_KIND_BIT = int64_t(1) << 62;

    static EventTime Now();
    /// Store Now() under `key`, replacing any earlier value.
    static void OnEventExecute(const std::string& key);
    /// The stored time of `key`; the zero date-time when absent or unreadable.
    static EventTime GetDateTimeExecuteEvent(const std::string& key);
    /// The stored time, or the zero date-time when the key is absent.
    static EventTime TimeExecuteEvent(const std::string& key);
    /// Seconds left until 23:59:59 local time on the UTC date of the stored event; zero when
    /// the key is absent. Negative once that moment has passed.
    static int64_t TimeToNewDay(const std::string& key);
    /// True when a new UTC calendar day has begun since the stored event (or none is stored);
    /// `onSkip` is called when at least one whole day was skipped in between.
    static bool MeetConditionToExecuteNextEvent(const std::string& key,
                                                const std::function<void()>& onSkip = {});
    /// The stored event is readable (written by OnEventExecute).
    static bool HasEvent(const std::string& key);
};
