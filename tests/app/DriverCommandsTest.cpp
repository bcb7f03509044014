// Commands given what a careless or hostile script gives them: bytes that are not UTF-8, long
// words, a write that fails, extra arguments. Each is an error line or clean output, never
// an abort or a quiet success.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "gameplay/BoardFixture.h"

namespace {

TEST(DriverCommands, BadInputGivesAnErrorOrCleanOutput) {
    Board b;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zorbly-driver-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string longWord(300, 'w');
    struct Case {
        const char* name;
        std::string line;
        bool fails;
    };
    const Case cases[] = {
        {"an event of bytes that are not UTF-8", "track \xff\xfe key \xc3", false},
        {"dump of such an event", "dump", false},
        {"get of such a text", "get \xff", false},
        {"a long skin id", "skin " + longWord, true},
        {"a long popup name", "popup " + longWord, true},
        {"a long setting kind", "setting k " + longWord + " 1", true},
        {"a long setting number", "setting k int " + longWord, true},
        {"a screenshot onto a full device", "screenshot /dev/full", true},
        {"a screenshot into a missing folder",
         "screenshot " + (folder / "missing" / "shot.png").string(), true},
        {"quit with arguments", "quit a b c", true},
        {"quit", "quit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.takeOutput();
        const std::string error = b.tryRun(c.line);
        if (!c.fails) {
            EXPECT_EQ(error, "");
            // Whatever was printed is JSON, with U+FFFD where the bytes were bad.
            const std::string out = b.takeOutput();
            if (!out.empty()) {
                EXPECT_FALSE(nlohmann::json::parse(out, nullptr, false).is_discarded()) << out;
            }
            continue;
        }
        EXPECT_NE(error, "");
        EXPECT_LT(error.size(), 160u) << "the input is echoed cut short: " << error;
        EXPECT_EQ(error.find(std::string(81, 'w')), std::string::npos) << error;
    }
    EXPECT_TRUE(b.driver().quitRequested());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing")) << "no folder is made";
    // The event's bad bytes came out replaced, not dropped.
    b.run("track \xff");
    b.takeOutput();
    b.run("dump");
    const auto dump = nlohmann::json::parse(b.takeOutput());
    EXPECT_EQ(dump["events"].back()["name"], "\xEF\xBF\xBD");
    std::filesystem::remove_all(folder);
}

}  // namespace
