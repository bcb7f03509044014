#include "app/ClockCommands.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "app/Driver.h"
#include "engine/World.h"
#include "platform/Clock.h"

namespace app {

namespace {
// The first `clock` command swaps the system clock for a manual one starting from now, so a
// script that never moves the clock keeps the real date.
platform::ManualClock& manualClock(Driver& driver) {
    engine::World::Scope scope(driver.app().world());
    auto* manual = dynamic_cast<platform::ManualClock*>(&platform::clock());
    if (manual) return *manual;
    auto c = std::make_shared<platform::ManualClock>(platform::clock().nowUnixMillis());
    platform::useClock(c);
    return *c;
}

// A script may move the clock by at most about a century at a time.
constexpr double kMaxAdvanceSeconds = 100.0 * 366 * 86400;
}  // namespace

void registerClockCommands(Driver& driver) {
    driver.addCommand("clock", [&driver](const std::vector<std::string>& args) -> std::string {
        if (args.size() != 2) return "clock takes: set ISO-UTC-TIME | advance SECONDS";
        if (args[0] == "set") {
            int64_t t = 0;
            if (!platform::parseIsoUtc(args[1], t))
                return "clock set takes a UTC time like 2026-12-24T00:00:05Z";
            manualClock(driver).set(t * 1000);
            return "";
        }
        if (args[0] == "advance") {
            double s = 0;
            auto [end, ec] = std::from_chars(args[1].data(), args[1].data() + args[1].size(), s);
            if (ec != std::errc() || end != args[1].data() + args[1].size() || !std::isfinite(s))
                return "clock advance takes a number of seconds";
            if (std::fabs(s) > kMaxAdvanceSeconds) return "clock advance moves at most 100 years";
            manualClock(driver).advance(static_cast<int64_t>(std::llround(s * 1000)));
            return "";
        }
        return "clock takes: set ISO-UTC-TIME | advance SECONDS";
    });
    driver.addDumpField([&driver](nlohmann::json& j) {
        engine::World::Scope scope(driver.app().world());
        j["clock"] = platform::formatIsoUtc(platform::nowUnixSeconds());
    });
}

}  // namespace app
