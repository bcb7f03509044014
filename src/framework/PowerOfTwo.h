#pragma once
// Block numbers are powers of two held in doubles; their exponents ("indices") are compared
// and saved as whole numbers, so they are read off the binary exponent, never via log2.
#include <cmath>

namespace AFramework {

/// True if `v` is 2^e for a whole e >= 0 (1, 2, 4, ... 2^1023).
inline bool IsPowerOfTwo(double v) {
    if (!(v >= 1.0) || !std::isfinite(v)) return false;
    int exp = 0;
    return std::frexp(v, &exp) == 0.5;
}

/// e for v = 2^e (e >= 0); -1 for anything else, including 0, the infinite block's -1,
/// fractions, non-powers and non-finite values.
inline int ExactExponent(double v) {
    if (!IsPowerOfTwo(v)) return -1;
    int exp = 0;
    std::frexp(v, &exp);  // v = 0.5 * 2^exp
    return exp - 1;
}

/// 2^e exactly; +infinity above 1023.
inline double PowerOfTwo(int e) {
    return std::ldexp(1.0, e);
}

}  // namespace AFramework
