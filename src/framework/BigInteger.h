#pragma once
// Short display text of block numbers, scores and bests.
#include <array>
#include <string>

namespace AFramework {

/// Display of numbers that outgrow every integer type (blocks go up to 2^308).
class BigInteger {
  public:
    /// Suffix of each power of 1000: "", K, M, B, T, a..z, aa..ad.
    static const std::array<const char*, 35> sDisplayPostfix;

    /// Short text of `value`. Below 10^offset all digits are shown (grouped with "," above
    /// 999999); from there on 1 to 3 truncated digits and a suffix; from 10^105 on a
    /// mantissa with two decimals, "E" and the exponent ("1.23E105"). Values below 1,
    /// negative values and non-finite values show "0".
    static std::string ToDisplayString(double value, int offset);
};

}  // namespace AFramework
