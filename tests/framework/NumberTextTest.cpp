#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <string>

#include "framework/BigInteger.h"
#include "framework/ExtensionMethods.h"

using AFramework::BigInteger;

namespace {

struct TextCase {
    double value;
    int offset;
    const char* text;
};

// Index of `suffix` in the table, or -1.
int SuffixIndex(const std::string& suffix) {
    for (int i = 0; i < static_cast<int>(BigInteger::sDisplayPostfix.size()); ++i) {
        if (suffix == BigInteger::sDisplayPostfix[i]) return i;
    }
    return -1;
}

// Splits "521z" into 521 and "z"; false unless it is 1 to 3 digits and a known suffix.
bool SplitShortText(const std::string& text, int& number, int& suffix) {
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        ++digits;
    }
    if (digits < 1 || digits > 3 || (digits > 1 && text[0] == '0')) return false;
    number = std::stoi(text.substr(0, digits));
    suffix = SuffixIndex(text.substr(digits));
    return suffix >= 0;
}

}  // namespace

TEST(NumberText, Cases) {
    const double p30 = std::ldexp(1.0, 30), p31 = std::ldexp(1.0, 31), p308 = std::ldexp(1.0, 308);
    const TextCase cases[] = {
        {0, 4, "0"},
        {0, 0, "0"},
        {0.5, 4, "0"},
        {0.999999, 0, "0"},
        {-1, 4, "0"},  // infinite block: its text is set but never seen
        {NAN, 4, "0"},
        {INFINITY, 4, "0"},
        {2, 4, "2"},
        {999.9999, 4, "999"},  // truncated, not rounded
        {999.9999, 0, "999"},
        {1000, 4, "1000"},
        {1000, 3, "1K"},  // an exact power of ten counts its full number of digits
        {2048, 4, "2048"},
        {8192, 4, "8192"},
        {9999, 4, "9999"},
        {10000, 4, "10K"},
        {16384, 4, "16K"},
        {19999, 4, "19K"},
        {99999, 4, "99K"},
        {131072, 4, "131K"},
        {1048576, 4, "1M"},
        {p30, 4, "1B"},
        {p31, 4, "2B"},
        {p31, 10, "2,147,483,648"},
        {p308, 4, "521z"},
        {p308, 10, "521z"},
        {999999, 10, "999999"},
        {999999.5, 10, "999,999"},  // grouping starts above 999999, digits are truncated
        {1000000, 10, "1,000,000"},
        {123456789, 10, "123,456,789"},
        {9999999999, 10, "9,999,999,999"},
        {1e10, 10, "10B"},
        {1.23e10, 10, "12B"},
        {1e15, 4, "1a"},
        {2.5e91, 4, "25z"},
        {1e93, 4, "1aa"},
        {9.99e104, 4, "999ad"},
        // Just below a power of ten the float mantissa rounds up to 10: carried, never 4 digits.
        {999999999.99, 4, "1B"},
        {999999999999.0, 10, "1T"},
        {std::nextafter(1e105, 0.0), 4, "1.00E105"},
        {1e105, 4, "1.00E105"},
        {1.23e105, 4, "1.23E105"},
        {1.23e105, 10, "1.23E105"},
        {1e308, 4, "1.00E308"},
        {1.7976931348623157e308, 4, "1.80E308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtensionMethods::ConvertToSmallText(c.value, c.offset), c.text)
            << "value " << c.value << " offset " << c.offset;
    }
}

TEST(NumberText, SuffixTable) {
    ASSERT_EQ(BigInteger::sDisplayPostfix.size(), 35u);
    EXPECT_STREQ(BigInteger::sDisplayPostfix[0], "");
    EXPECT_STREQ(BigInteger::sDisplayPostfix[4], "T");
    EXPECT_STREQ(BigInteger::sDisplayPostfix[5], "a");
    EXPECT_STREQ(BigInteger::sDisplayPostfix[30], "z");
    EXPECT_STREQ(BigInteger::sDisplayPostfix[31], "aa");
    EXPECT_STREQ(BigInteger::sDisplayPostfix[34], "ad");
}

// Every block number: plain digits below 10^4, then 1 to 3 digits and the suffix of its size.
TEST(NumberText, EveryPowerOfTwo) {
    int lastNumber = 0, lastSuffix = 0;
    for (int i = 1; i <= 308; ++i) {
        const double v = std::ldexp(1.0, i);
        const std::string text = BigInteger::ToDisplayString(v, 4);
        SCOPED_TRACE("2^" + std::to_string(i) + " -> " + text);
        if (v < 1e4) {
            EXPECT_EQ(text, std::to_string(static_cast<long long>(v)));
            continue;
        }
        int number = 0, suffix = 0;
        ASSERT_TRUE(SplitShortText(text, number, suffix));
        EXPECT_GE(suffix, 1);
        EXPECT_GE(number, 1);
        // number * 1000^suffix <= v < (number + 1) * 1000^suffix, with float slack.
        const double unit = std::pow(10.0, 3 * suffix);
        EXPECT_LE(number * unit, v * (1 + 1e-6));
        EXPECT_GT((number + 1) * unit, v * (1 - 1e-6));
        EXPECT_TRUE(suffix > lastSuffix || (suffix == lastSuffix && number > lastNumber));
        lastNumber = number;
        lastSuffix = suffix;
    }
}

// Powers of ten and their lower neighbours sit on the digit boundaries where a rounded
// log10 or the float mantissa would slip by one.
TEST(NumberText, PowersOfTenAndJustBelow) {
    static const char* const kLeading[3] = {"1", "10", "100"};
    for (int k = 4; k < 105; ++k) {
        const double p = std::stod("1e" + std::to_string(k));
        SCOPED_TRACE("10^" + std::to_string(k));
        EXPECT_EQ(BigInteger::ToDisplayString(p, 4),
                  std::string(kLeading[k % 3]) + BigInteger::sDisplayPostfix[k / 3]);
        int number = 0, suffix = 0;
        const std::string below = BigInteger::ToDisplayString(std::nextafter(p, 0.0), 4);
        if (k == 4) continue;  // 9999.999... is still below the offset
        EXPECT_TRUE(SplitShortText(below, number, suffix)) << below;
    }
}

// Phones run with comma decimal points; the text must not follow them.
TEST(NumberText, IgnoresTheCLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    }
    if (!found) GTEST_SKIP() << "no comma-decimal locale installed";
    const std::string exponentForm = BigInteger::ToDisplayString(1.23e105, 4);
    const std::string grouped = BigInteger::ToDisplayString(123456789, 10);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(exponentForm, "1.23E105");
    EXPECT_EQ(grouped, "123,456,789");
}
