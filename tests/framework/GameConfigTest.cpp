/*
 * Reads JSON settings through dotted paths and checks that a missing or wrongly typed value gives
 * the caller's fallback. A text that cannot be read leaves an unloaded config that still answers
 * with fallbacks, and logs one line.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "framework/GameConfig.h"

TEST(GameConfig, ReadsDottedPathsWithDefaults) {
    GameConfig c = GameConfig::fromText(
        R"({"ads": {"appKey": "secret-123", "fill": {"banner": 0.25}, "network": false}})", "t");
    EXPECT_TRUE(c.loaded());
    EXPECT_EQ(c.text("ads.appKey"), "secret-123");
    EXPECT_DOUBLE_EQ(c.number("ads.fill.banner", 0.9), 0.25);
    EXPECT_DOUBLE_EQ(c.number("ads.fill.rewarded", 0.9), 0.9);
    // The fallback is the opposite of the stored value, so false can only come from the text.
    EXPECT_FALSE(c.flag("ads.network", true));
    EXPECT_EQ(c.text("ads.fill.banner", "x"), "x");  // wrong type: the fallback
    EXPECT_TRUE(c.at("nothing.here").is_null());
}

TEST(GameConfig, MalformedFileLogsOneLineWithoutItsContents) {
    engine::LogCapture log;
    GameConfig c = GameConfig::fromText(R"({"ads": {"appKey": "secret-123")", "bad.json");
    EXPECT_FALSE(c.loaded());
    EXPECT_EQ(c.text("ads.appKey", "default"), "default");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("bad.json"), std::string::npos);
    // The log line may name the file but must not repeat the key stored in it.
    EXPECT_EQ(log.lines()[0].find("secret"), std::string::npos);
}

TEST(GameConfig, TooDeepFileIsRefusedWhole) {
    engine::LogCapture log;
    // The brackets balance, so depth alone is the reason to refuse. The ads member is complete
    // before them, yet it must not be readable afterwards.
    GameConfig c =
        GameConfig::fromText(R"({"ads": {"appKey": "secret-123"}, "x": )" +
                                 std::string(100000, '[') + std::string(100000, ']') + "}",
                             "deep.json");
    EXPECT_FALSE(c.loaded());
    EXPECT_EQ(c.text("ads.appKey", "default"), "default");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("nested deeper"), std::string::npos) << log.lines()[0];
}

TEST(GameConfig, TheShippedFileLoads) {
    EXPECT_TRUE(GameConfig::load(GameConfig::defaultFile()).loaded());
}
