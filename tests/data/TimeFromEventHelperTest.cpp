/*
 * Checks the once-per-calendar-day rule for named events. OnEventExecute writes the clock's time
 * into the settings under the event's name, and the queries weigh that stored time against the
 * clock's present reading. The fixture installs in-memory settings and a manual clock for each
 * test, so the tests first set the time, record the event, move the time and then ask.
 */
#include <gtest/gtest.h>

#include <memory>

#include "data/TimeFromEventHelper.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "platform/Clock.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"

namespace {

class EventTimeTest : public ::testing::Test {
  protected:
    engine::World world;
    // Declared after the world, so it is entered before the constructor body runs and left before
    // the world is destroyed.
    engine::World::Scope scope{world};
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();

    EventTimeTest() {
        platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
        platform::useClock(clock);
    }
    void at(const char* iso) {
        int64_t t = 0;
        // A failed ASSERT returns from this helper only: the clock keeps its old time and the
        // calling test goes on.
        ASSERT_TRUE(platform::parseIsoUtc(iso, t)) << iso;
        // The parsed time is in seconds, the clock takes milliseconds.
        clock->set(t * 1000);
    }
};

TEST_F(EventTimeTest, CalendarDayRule) {
    struct Case {
        const char* stored;
        const char* asked;
        bool next;
        bool skipped;
    } const cases[] = {
        {"2026-04-10T23:50:00Z", "2026-04-11T00:05:00Z", true, false},   // next day
        {"2026-04-10T00:00:00Z", "2026-04-10T23:59:59Z", false, false},  // same day
        {"2026-04-10T12:00:00Z", "2026-04-13T01:00:00Z", true, true},    // days skipped
        {"2026-04-10T12:00:00Z", "2026-04-09T12:00:00Z", false, false},  // clock set back
        {"2026-04-10T12:00:00Z", "2025-06-01T12:00:00Z", false, false},  // an earlier year
        {"2026-12-30T12:00:00Z", "2027-01-01T00:00:01Z", true, true},
        {"2026-12-31T12:00:00Z", "2027-01-01T08:00:00Z", true, false},  // new year's day
        {"2026-12-31T12:00:00Z", "2027-01-02T08:00:00Z", true, true},
        {"2024-12-31T12:00:00Z", "2025-01-01T08:00:00Z", true, false},  // a leap year's end
        {"2025-12-31T12:00:00Z", "2027-01-01T08:00:00Z", true, true},   // a whole year passed
    };
    // The cases share one key, so each OnEventExecute must replace the time left by the case
    // before, even when the new one is earlier.
    for (const Case& c : cases) {
        at(c.stored);
        TimeFromEventHelper::OnEventExecute("DailyReward");
        at(c.asked);
        int skips = 0;
        EXPECT_EQ(
            TimeFromEventHelper::MeetConditionToExecuteNextEvent("DailyReward", [&] { ++skips; }),
            c.next)
            << c.stored << " -> " << c.asked;
        EXPECT_EQ(skips, c.skipped ? 1 : 0) << c.stored << " -> " << c.asked;
    }
}

TEST_F(EventTimeTest, AbsentOrDamagedKeyCountsAsNever) {
    int skips = 0;
    EXPECT_TRUE(
        TimeFromEventHelper::MeetConditionToExecuteNextEvent("Spinwheel", [&] { ++skips; }));
    EXPECT_EQ(skips, 0);
    // Zero stands for "never executed" here, in the countdown as in the ticks.
    EXPECT_EQ(TimeFromEventHelper::TimeToNewDay("Spinwheel"), 0);
    EXPECT_EQ(TimeFromEventHelper::TimeExecuteEvent("Spinwheel").ticks, 0);

    engine::LogCapture log;
    platform::settings().setText("Spinwheel", "not a time");
    EXPECT_TRUE(TimeFromEventHelper::MeetConditionToExecuteNextEvent("Spinwheel"));
    EXPECT_TRUE(log.contains("Spinwheel"));
}

TEST_F(EventTimeTest, StoredFormIsUtcTicksWithTheKindBit) {
    at("2026-12-24T00:00:05Z");
    TimeFromEventHelper::OnEventExecute("DailyQuest");
    // 1798070405 is 20811 whole days of 86400 seconds plus 5, which is the moment set above.
    const int64_t ticks = EventTime::FromUnixSeconds(1798070405).ticks;
    EXPECT_EQ(platform::settings().getText("DailyQuest", ""),
              std::to_string(ticks | TimeFromEventHelper::UTC_KIND_BIT));
    const EventTime t = TimeFromEventHelper::GetDateTimeExecuteEvent("DailyQuest");
    // The kind bit is part of the stored text only; reading has to strip it or the ticks would not
    // match.
    EXPECT_EQ(t.ticks, ticks);
    EXPECT_EQ(t.Year(), 2026);
    EXPECT_EQ(t.DayOfYear(), 358);
}

TEST_F(EventTimeTest, DayEndCountdownFollowsTheLocalZone) {
    at("2026-05-01T10:00:00Z");
    TimeFromEventHelper::OnEventExecute("Spinwheel");
    // One second less than the 14 hours from 10:00 to midnight: 50399.
    const int64_t untilUtcMidnight = 14 * 3600 - 1;
    EXPECT_EQ(TimeFromEventHelper::TimeToNewDay("Spinwheel"), untilUtcMidnight);
    clock->setLocalOffset(2 * 3600);  // ahead of UTC: the local day ends sooner
    EXPECT_EQ(TimeFromEventHelper::TimeToNewDay("Spinwheel"), untilUtcMidnight - 2 * 3600);
    clock->setLocalOffset(-5 * 3600);  // behind UTC: later
    EXPECT_EQ(TimeFromEventHelper::TimeToNewDay("Spinwheel"), untilUtcMidnight + 5 * 3600);
    at("2026-05-02T06:00:00Z");
    // The offset is still five hours behind, so it is 01:00 local on 2 May, past the end of the
    // stored day. The result goes negative instead of stopping at zero.
    EXPECT_LT(TimeFromEventHelper::TimeToNewDay("Spinwheel"), 0);  // the day has ended
}

}  // namespace
