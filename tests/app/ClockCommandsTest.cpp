// The driver's clock: it moves what the daily features see, never game time.
#include <gtest/gtest.h>

#include <sstream>

#include "app/ClockCommands.h"
#include "app/Driver.h"
#include "data/TimeFromEventHelper.h"
#include "engine/App.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"

namespace {

// Runs clock commands through a headless app's driver and checks the reported clock, the daily
// condition and the game time. Each test builds its own script object with in-memory settings; a
// command answers with its error text, empty on success.
struct ClockScript {
    engine::App app{engine::AppOptions{.headless = true}};
    std::ostringstream out, err;
    app::Driver driver{app, out, err};
    ClockScript() {
        engine::World::Scope scope(app.world());
        platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
        app::registerClockCommands(driver);
    }
    std::string run(const std::string& line) { return driver.execute(line); }
};

TEST(ClockCommands, SetAndAdvanceMoveTheDayButNotGameTime) {
    ClockScript s;
    EXPECT_EQ(s.run("clock set 2026-12-24T23:59:50Z"), "");
    EXPECT_EQ(s.driver.dump()["clock"], "2026-12-24T23:59:50Z");
    {
        // The constructor's scope has ended, so direct calls into game code need one of their own.
        engine::World::Scope scope(s.app.world());
        TimeFromEventHelper::OnEventExecute("DailyReward");
    }
    const float gameTime = s.app.world().time.time;
    // 23:59:50 plus 15 seconds is 00:00:05 the next day.
    EXPECT_EQ(s.run("clock advance 15"), "");
    EXPECT_EQ(s.driver.dump()["clock"], "2026-12-25T00:00:05Z");
    EXPECT_EQ(s.app.world().time.time, gameTime);
    engine::World::Scope scope(s.app.world());
    // Fifteen seconds are enough because the date changed; a full day need not pass.
    EXPECT_TRUE(TimeFromEventHelper::MeetConditionToExecuteNextEvent("DailyReward"));
}

TEST(ClockCommands, BadArgumentsAreErrors) {
    ClockScript s;
    // February 30 is well formed but no real date, and 1e30 is a number far too large for a clock.
    for (const char* line :
         {"clock", "clock set tomorrow", "clock set 2026-02-30T00:00:00Z", "clock advance soon",
          "clock advance 1e30", "clock advance nan", "clock rewind 5"})
        EXPECT_NE(s.run(line), "") << line;
}

}  // namespace
