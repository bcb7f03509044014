/*
 * Pins both directions of the double-to-text conversion with tables: the exact spelling numberText
 * gives, and which texts parseNumberText takes or answers with std::nullopt.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "data/NumberText.h"

using data::numberText;
using data::parseNumberText;

TEST(NumberText, FifteenDigitsAndExponentFromTenToTheFifteen) {
    // At most fifteen significant digits survive, so the sixteen of 1234567890123456 round to
    // 1.23456789012346E+15. Exponents carry a sign and at least two digits.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0"},
        {-0.0, "0"},
        {2, "2"},
        {-1, "-1"},
        {1024, "1024"},
        {0.5, "0.5"},
        {25000.75, "25000.75"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e-7, "1.5E-07"},
        {123456789012345, "123456789012345"},
        {999999999999999, "999999999999999"},
        {999999999999999.9, "1E+15"},  // rounds up into exponent form
        {1e15, "1E+15"},
        {1234567890123456, "1.23456789012346E+15"},
        {9007199254740992, "9.00719925474099E+15"},
        {3.14159265358979323, "3.14159265358979"},
        {0.1 + 0.2, "0.3"},
        {1e20, "1E+20"},
        {1.5e100, "1.5E+100"},
        {-2.5e16, "-2.5E+16"},
        {std::ldexp(1.0, 308), "5.21481209941628E+92"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(numberText(value), text) << value;
}

TEST(NumberText, ParsesWhatItWritesAndRejectsTheRest) {
    // None of these values needs more than fifteen digits, so exact equality holds; 0.1 + 0.2
    // would come back as 0.3, a different double.
    for (double v : {0.0, 1024.0, -1.0, 1e15, 1.5e-7, 123456789012345.0, 1.7e308})
        EXPECT_EQ(parseNumberText(numberText(v)), std::optional<double>(v)) << v;
    // Outer spaces and a leading plus are accepted, but a stray character rejects the whole text:
    // "12x" does not yield 12.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"1E+15", 1e15},       {"1e15", 1e15},         {"+7", 7},
        {" 12 ", 12},          {"-0.25", -0.25},       {"", std::nullopt},
        {"abc", std::nullopt}, {"12,5", std::nullopt}, {"1.2.3", std::nullopt},
        {"12x", std::nullopt}, {"Infinity", HUGE_VAL},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parseNumberText(text), want) << text;
}
