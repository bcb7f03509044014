#pragma once
// Numbers from outside (saved games, stored texts, driver commands) arrive as doubles. Casting
// one that does not fit to an integer is undefined behaviour, so every such conversion goes
// through these: a value that is not a whole number in range is damage, never a wrapped or
// clamped integer.
#include <cmath>
#include <cstdint>
#include <optional>

namespace AFramework {

/// `v` as an int when it is a whole number between INT_MIN and INT_MAX; nothing for
/// fractions, NaN, infinities and anything out of range.
inline std::optional<int> ToIntChecked(double v) {
    // Both bounds are exact in a double; NaN fails every comparison.
    if (!(v >= -2147483648.0 && v <= 2147483647.0) || std::trunc(v) != v) return std::nullopt;
    return static_cast<int>(v);
}

/// `v` as a 64-bit integer when it is a whole number in range; nothing otherwise.
inline std::optional<std::int64_t> ToInt64Checked(double v) {
    // 2^63 is exact in a double while INT64_MAX is not, hence the strict upper bound.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0) || std::trunc(v) != v)
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

}  // namespace AFramework
