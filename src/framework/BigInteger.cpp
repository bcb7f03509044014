#include "framework/BigInteger.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace AFramework {

const std::array<const char*, 35> BigInteger::sDisplayPostfix = {
    "",  "K", "M", "B", "T", "a", "b", "c", "d", "e", "f", "g", "h", "i",  "j",  "k",  "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "aa", "ab", "ac", "ad"};

namespace {

// Suffixes cover e up to 3 * 35 - 1; beyond that the exponent is written out.
constexpr int kFirstExponentForm = 3 * 35;

// 10^k as the nearest double. Parsing is rounded correctly; repeated multiplication or
// std::pow may be a unit off, and then an exact power of ten would count one digit short.
const std::array<double, 309>& PowersOfTen() {
    static const std::array<double, 309> table = [] {
        std::array<double, 309> t{};
        for (int k = 0; k < 309; ++k) {
            const std::string text = "1e" + std::to_string(k);
            std::from_chars(text.data(), text.data() + text.size(), t[k]);
        }
        return t;
    }();
    return table;
}

// Fixed-point text of `v`; to_chars ignores the C locale, so the point is always ".".
std::string Fixed(double v, int decimals) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// floor(log10(v)) for v >= 1, exact: log10 alone can land just below a whole number for an
// exact power of ten (1000 might give 2) or round up to one for 999.99999999999994.
int FloorLog10(double v) {
    const auto& pow10 = PowersOfTen();
    int e = static_cast<int>(std::floor(std::log10(v)));
    if (e > 308) e = 308;
    if (e < 0) e = 0;
    while (e > 0 && v < pow10[e]) --e;
    while (e < 308 && v >= pow10[e + 1]) ++e;
    return e;
}

std::string GroupThousands(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string WholeDigits(double value) {
    // Every double below 2^63 converts exactly; larger ones only appear with huge offsets.
    if (value < 9223372036854775808.0) {
        return std::to_string(static_cast<std::int64_t>(value));
    }
    return Fixed(std::trunc(value), 0);
}

}  // namespace

std::string BigInteger::ToDisplayString(double value, int offset) {
    // Zero, fractions, negatives (the infinite block's -1) and NaN all read "0".
    if (!(value >= 1.0) || !std::isfinite(value)) return "0";

    int e = FloorLog10(value);

    if (e < offset) {
        const std::string digits = WholeDigits(value);
        // Fixed English grouping on every machine: a score never reads differently
        // because of the phone's locale.
        return value > 999999.0 ? GroupThousands(digits) : digits;
    }

    // The mantissa is single precision on purpose: the digits shown are those of the float.
    float m = static_cast<float>(value / PowersOfTen()[e]);
    if (m >= 10.0f) {
        // Just below a power of ten the float rounds up to 10; carry so the text stays at
        // 1 to 3 digits (999999999.99 reads "1B", not "1000M").
        m = 1.0f;
        ++e;
    }

    if (e >= kFirstExponentForm) {
        return Fixed(static_cast<double>(m), 2) + "E" + std::to_string(e);
    }

    static constexpr float kScale[3] = {1.0f, 10.0f, 100.0f};
    const float m2 = m * kScale[e % 3];
    int n;
    if (m2 >= 100.0f) {
        n = static_cast<int>(std::floor(m2 * 10.0f)) / 10;
    } else {
        n = static_cast<int>(std::floor(m2 * 100.0f)) / 100;
    }
    return std::to_string(n) + sDisplayPostfix[e / 3];
}

}  // namespace AFramework
