#include "data/TimeFromEventHelper.h"

#include <charconv>

#include "engine/Log.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

namespace {
constexpr int64_t kTickMask = TimeFromEventHelper::UTC_KIND_BIT - 1;

void civil(const EventTime& t, int64_t& y, unsigned& m, unsigned& d) {
    platform::civilFromDays(platform::floorDays(t.UnixSeconds()), y, m, d);
}

bool isLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The stored time of `key`, or false when the key is absent or its text is not a time the
// game wrote (a damaged value counts as no event, with one log line).
bool readStored(const std::string& key, EventTime& out) {
    auto& store = platform::settings();
    if (!store.hasKey(key)) return false;
    const std::string text = store.getText(key, "");
    int64_t raw = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), raw);
    if (ec != std::errc() || end != text.data() + text.size() || raw < 0) {
        engine::logLine("The stored time of " + key + " is damaged; it counts as never");
        return false;
    }
    out.ticks = raw & kTickMask;
    return true;
}
}  // namespace

int64_t EventTime::UnixSeconds() const {
    const int64_t d = ticks - UNIX_EPOCH_TICKS;
    return d >= 0 ? d / TICKS_PER_SECOND : -((-d + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND);
}

int EventTime::Year() const {
    int64_t y;
    unsigned m, d;
    civil(*this, y, m, d);
    return static_cast<int>(y);
}

int EventTime::DayOfYear() const {
    int64_t y;
    unsigned m, d;
    civil(*this, y, m, d);
    return static_cast<int>(platform::daysFromCivil(y, m, d) - platform::daysFromCivil(y, 1, 1) +
                            1);
}

EventTime TimeFromEventHelper::Now() {
    const int64_t ms = platform::clock().nowUnixMillis();
    return {EventTime::UNIX_EPOCH_TICKS + ms * (EventTime::TICKS_PER_SECOND / 1000)};
}

void TimeFromEventHelper::OnEventExecute(const std::string& key) {
    const int64_t raw = (Now().ticks & kTickMask) | UTC_KIND_BIT;
    platform::settings().setText(key, std::to_string(raw));
}

bool TimeFromEventHelper::HasEvent(const std::string& key) {
    EventTime t;
    return readStored(key, t);
}

EventTime TimeFromEventHelper::GetDateTimeExecuteEvent(const std::string& key) {
    EventTime t;
    readStored(key, t);
    return t;
}

EventTime TimeFromEventHelper::TimeExecuteEvent(const std::string& key) {
    return GetDateTimeExecuteEvent(key);
}

int64_t TimeFromEventHelper::TimeToNewDay(const std::string& key) {
    EventTime last;
    if (!readStored(key, last)) return 0;
    int64_t y;
    unsigned m, d;
    civil(last, y, m, d);
    // 23:59:59 on that date as the device's clock shows it, in UTC.
    const int64_t localEnd = platform::daysFromCivil(y, m, d) * 86400 + 86399;
    const int64_t utcEnd = localEnd - platform::clock().localOffsetSeconds(localEnd);
    return utcEnd - Now().UnixSeconds();
}

bool TimeFromEventHelper::MeetConditionToExecuteNextEvent(const std::string& key,
                                                          const std::function<void()>& onSkip) {
    EventTime last;
    if (!readStored(key, last)) return true;
    const EventTime now = Now();
    const int nowYear = now.Year(), lastYear = last.Year();
    const int nowDay = now.DayOfYear(), lastDay = last.DayOfYear();
    auto skip = [&] {
        if (onSkip) onSkip();
    };
    if (nowYear > lastYear) {
        // 31 December to 1 January of the very next year is the next day; any other year
        // change skipped at least one day (a 31 December years ago included).
        const bool lastWasNewYearsEve = lastDay == (isLeap(lastYear) ? 366 : 365);
        if (!(lastWasNewYearsEve && nowYear == lastYear + 1 && nowDay == 1)) skip();
        return true;
    }
    if (nowYear < lastYear) return false;
    const int gap = nowDay - lastDay;
    if (gap <= 0) return false;
    if (gap >= 2) skip();
    return true;
}
