/*
 * Supplies the current world's clock and converts between Unix seconds, calendar dates and ISO UTC
 * text. The clock sits in a per-world slot that clock() fills on demand and useClock replaces.
 * Formatting and parsing both rest on the pair daysFromCivil and civilFromDays, which are exact
 * inverses for valid dates.
 */
#include "platform/Clock.h"

#include <cstdio>
#include <ctime>

#include "engine/Services.h"

namespace platform {

namespace {
struct ClockSlot {
    std::shared_ptr<IClock> clock;
};

}  // namespace

// Days since the epoch of a civil date (proleptic Gregorian), and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    // An era is 400 years or 146097 days. Subtracting 399 first makes the division round down for
    // negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01. For that date y = 1969, era
    // = 4, yoe = 369, doy = 306 and doe = 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing: doe = 135080 gives (135080 - 92 + 3 - 0)
    // / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

int64_t SystemClock::nowUnixMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::localOffsetSeconds(int64_t unixSeconds) const {
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

IClock& clock() {
    auto& slot = engine::Services::current().get<ClockSlot>();
    // Also the way back to system time after useClock(nullptr). The returned reference should not
    // be kept across a useClock call, which may destroy the clock behind it.
    if (!slot.clock) slot.clock = std::make_shared<SystemClock>();
    return *slot.clock;
}

void useClock(std::shared_ptr<IClock> c) {
    engine::Services::current().get<ClockSlot>().clock = std::move(c);
}

std::string formatIsoUtc(int64_t t) {
    int64_t days = floorDays(t);
    // Rounding days down keeps this within 0..86399 even before 1970: t = -1 gives day -1 and
    // 86399, printed as 1969-12-31T23:59:59Z.
    int64_t secs = t - days * 86400;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(y), m, d, static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    return buf;
}

bool parseIsoUtc(const std::string& text, int64_t& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail[4] = {};
    int n = 0;
    // Requiring ten characters consumed refuses unpadded dates such as 2026-1-2.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3 || n != 10) return false;
    if (text.size() > 10) {
        int n2 = 0;
        if (std::sscanf(text.c_str() + 10, "T%2d:%2d:%2d%1[Z]%n", &h, &mi, &s, tail, &n2) != 4 ||
            10 + static_cast<size_t>(n2) != text.size())
            return false;
    }
    // February is allowed 29 here; the leap-year test below settles it. 2100-02-29 passes this
    // table and fails there.
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || s > 59)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) return false;
    out = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 +
          mi * 60 + s;
    return true;
}

}  // namespace platform
