/*
 * Checks the JSON readers at their limits of depth and size, on malformed text, and in the mode
 * that repairs single bad tokens. Accepted text is compared with what nlohmann::json::parse makes
 * of it or of the repaired form. The plain and the ordered reader must agree on what they accept;
 * they differ in the order of an object's members.
 */
#include <gtest/gtest.h>

#include "engine/Concat.h"
#include "framework/JsonRead.h"

using AFramework::JsonLimits;
using AFramework::ReadJson;
using AFramework::ReadOrderedJson;

namespace {

// Wraps inner in depth arrays: nested(2) gives [[1]], which counts as two levels.
std::string nested(size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

}  // namespace

TEST(JsonRead, LimitsAndDamage) {
    struct Case {
        const char* name;
        std::string text;
        const char* refusal;  // part of the reason; empty when the text is read
    };
    // Brackets count towards the depth only outside strings. After an escaped quote the string is
    // still open, so its 1000 braces are text and the depth is 1 + 62 = 63, which is allowed.
    // After an escaped backslash the next quote closes the string, so the depth is 1 + 64 = 65,
    // which is refused.
    const Case cases[] = {
        {"object", R"({"a":[1,{"b":null}],"c":"x"})", ""},
        {"plain value", "42", ""},
        {"64 levels", nested(64), ""},
        {"65 levels", nested(65), "nested deeper than 64"},
        {"10000 levels in an unknown member", R"({"score":4,"x":)" + nested(10000) + "}",
         "nested deeper"},
        {"100000 objects", std::string(100000, '{'), "nested deeper"},
        {"brackets inside a string", "[\"" + std::string(1000, '[') + "\"]", ""},
        {"escaped quote keeps the string open",
         "[\"\\\"" + std::string(1000, '{') + "\", " + nested(62) + "]", ""},
        {"escaped backslash closes the string", "[\"\\\\\"," + nested(64) + "]", "nested deeper"},
        {"closers without openers", "]]]]" + nested(3), "not JSON"},
        {"broken", "{\"a\":", "not JSON"},
        {"empty", "", "not JSON"},
        {"trailing text", "{} x", "not JSON"},
        {"bad UTF-8 in a string", "[\"\xff\xfe\"]", "not JSON"},
        {"over the size limit", "[\"" + std::string(1 << 20, 'a') + "\"]", "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto plain = ReadJson(c.text, &why);
        auto ordered = ReadOrderedJson(c.text);
        EXPECT_EQ(plain.has_value(), ordered.has_value());
        // An empty refusal marks a text that must be read.
        if (*c.refusal) {
            EXPECT_FALSE(plain.has_value());
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        } else {
            ASSERT_TRUE(plain.has_value()) << why;
            EXPECT_EQ(*plain, nlohmann::json::parse(c.text));
        }
    }
}

TEST(JsonRead, CallerLimitsAndMemberOrder) {
    // At most 2 levels and 16 bytes. One bracket, 14 spaces and one bracket make exactly 16 and
    // pass; a fifteenth space makes 17 and is refused.
    JsonLimits tight{2, 16};
    EXPECT_TRUE(ReadJson("[[1]]", nullptr, tight));
    EXPECT_FALSE(ReadJson("[[[1]]]", nullptr, tight));
    EXPECT_TRUE(ReadJson(engine::Concat("[", std::string(14, ' '), "]"), nullptr, tight));
    EXPECT_FALSE(ReadJson("[" + std::string(15, ' ') + "]", nullptr, tight));
    auto ordered = ReadOrderedJson(R"({"z":1,"a":2})");
    ASSERT_TRUE(ordered);
    // A plain nlohmann::json sorts its keys and would put a before z.
    EXPECT_EQ(ordered->dump(), R"({"z":1,"a":2})");
}

// Mending reads each token the parser refuses as damaged, and leaves every other byte alone.
TEST(JsonRead, MendedTokensCostOnlyTheirMember) {
    struct Case {
        const char* name;
        std::string text;
        const char* read;  // the value read with mending; empty when the text stays refused
    };
    // A number too large for a double becomes null, and broken text becomes the replacement
    // character EF BF BD. Bad UTF-8 is replaced byte by byte, so the three bytes of an encoded
    // surrogate give three replacements. Errors of syntax are still refused.
    const Case cases[] = {
        {"a number too large", R"({"a":1e400,"b":2})", R"({"a":null,"b":2})"},
        {"too large and negative", R"([-1e400,1])", R"([null,1])"},
        {"a 400-digit whole number", "[" + std::string(400, '9') + "]", "[null]"},
        {"too small is zero already", R"([1e-400])", "[0.0]"},
        {"a lone high surrogate", R"({"a":"x\ud800y"})", "{\"a\":\"x\xef\xbf\xbdy\"}"},
        {"a lone low surrogate in a key", R"({"\udc00":1})", "{\"\xef\xbf\xbd\":1}"},
        {"a pair stays", R"(["\ud83d\ude00"])", "[\"\xf0\x9f\x98\x80\"]"},
        {"a broken UTF-8 byte",
         "[\"a\xff"
         "b\"]",
         "[\"a\xef\xbf\xbd"
         "b\"]"},
        {"a surrogate in UTF-8 bytes", "[\"\xed\xa0\x80\"]",
         "[\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"]"},
        {"mending does not mend syntax", R"({"a":1e400,)", ""},
        {"NaN is no token to mend", R"({"a":NaN})", ""},
    };
    JsonLimits mend;
    // Mending has to be asked for; with the default limits the bad UTF-8 case of LimitsAndDamage
    // is refused.
    mend.mendTokens = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = ReadJson(c.text, nullptr, mend);
        if (!*c.read) {
            EXPECT_FALSE(v.has_value());
            continue;
        }
        ASSERT_TRUE(v.has_value());
        // Dumps are compared because nlohmann treats 0 and 0.0 as equal, while their texts differ.
        EXPECT_EQ(v->dump(), nlohmann::json::parse(c.read).dump());
    }
}
