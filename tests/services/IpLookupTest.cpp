// The public IP lookup: which answers count as an address, and what is kept when one does not.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"
#include "services/IpLookup.h"
#include "support/LoopbackServer.h"
#include "support/TempWorld.h"

namespace {

// An answer may be a JSON object with the address as a string under "query" or "ip", or the bare
// text with a trailing newline. The whole text must be an address: 256 exceeds an octet, three
// parts are too few, and a leading space, port, brackets, zone suffix or surrounding markup each
// refuse it. A JSON number or array is refused as well.
TEST(IpLookup, OnlyAddressTextsAreAccepted) {
    struct Case {
        const char* answer;
        const char* ip;  // "" when refused
    } const cases[] = {
        {R"({"query":"203.0.113.7","status":"success"})", "203.0.113.7"},
        {R"({"ip":"2001:db8::1"})", "2001:db8::1"},
        {"198.51.100.23\n", "198.51.100.23"},
        {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
        {R"({"query":"256.1.1.1"})", ""},
        {R"({"query":"1.2.3"})", ""},
        {R"({"query":" 1.2.3.4"})", ""},
        {R"({"query":"1.2.3.4:80"})", ""},
        {R"({"query":"[2001:db8::1]"})", ""},
        {R"({"query":"fe80::1%eth0"})", ""},
        {R"({"query":"<script>"})", ""},
        {R"({"query":1234})", ""},
        {R"({"status":"fail"})", ""},
        {R"(["1.2.3.4"])", ""},
        {"<html>1.2.3.4</html>", ""},
        {"1.2.3.4 extra", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(services::ipFromAnswer(c.answer), c.ip) << c.answer;
}

class IpLookupRun : public ::testing::Test {
  protected:
    // Members are constructed before this body runs, so the in-memory store is installed after
    // TempWorld is set up. Each test starts with empty settings.
    IpLookupRun() { platform::useSettings(std::make_shared<platform::MemorySettingsStore>()); }
    // One lookup against a server answering `body`; the address it hands on.
    std::string lookup(const std::string& body) {
        // The route is registered before the server starts. The key in the requested URL gives the
        // log check below something to look for.
        server.server().Get("/json", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
        server.start();
        auto queue = std::make_shared<engine::MainThreadQueue>();
        services::IpLookup ip;
        bool answered = false;
        std::string got;
        ip.Request(
            server.url("/json?key=ABCDEFGHIJKLMNO"), std::make_shared<platform::CurlHttpClient>(),
            queue, [&](const std::string& a) { got = a, answered = true; }, 2000);
        // The callback arrives through the queue, so this thread has to drain it. The loop gives
        // up after 500 rounds of 10 ms, about five seconds; the expectation below then fails and
        // an empty string is returned.
        for (int i = 0; i < 500 && !answered; ++i) {
            queue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(answered);
        return got;
    }
    testing_support::TempWorld world;
    testing_support::LoopbackServer server;
};

// The old address is stored first to show that a good answer replaces it. Neither the address nor
// the key from the URL may appear in any log line.
TEST_F(IpLookupRun, AGoodAnswerIsStored) {
    platform::settings().setText("current_ip", "192.0.2.10");
    engine::LogCapture log;
    EXPECT_EQ(lookup(R"({"query":"203.0.113.7"})"), "203.0.113.7");
    EXPECT_EQ(platform::settings().getText("current_ip", ""), "203.0.113.7");
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("203.0.113.7"), std::string::npos) << line;
        EXPECT_EQ(line.find("ABCDEFGHIJKLMNO"), std::string::npos) << line;
    }
}

// The callback still runs after a bad answer and receives the stored address in place of a new
// one.
TEST_F(IpLookupRun, ABadAnswerKeepsTheStoredAddressWithALogLine) {
    platform::settings().setText("current_ip", "192.0.2.10");
    engine::LogCapture log;
    EXPECT_EQ(lookup(R"({"query":"not an address"})"), "192.0.2.10");
    EXPECT_EQ(platform::settings().getText("current_ip", ""), "192.0.2.10");
    EXPECT_TRUE(log.contains("IP lookup: the answer is not an address"));
}

// Stored text is checked when read, not just when written. With a bad answer as well there is
// nothing to fall back on, so the callback receives an empty string.
TEST_F(IpLookupRun, AStoredValueThatIsNoAddressIsNotUsed) {
    platform::settings().setText("current_ip", "evil\ninjected");
    EXPECT_EQ(services::IpLookup::Stored(), "");
    EXPECT_EQ(lookup("garbage"), "");
}

}  // namespace
