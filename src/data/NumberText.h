#pragma once
// The stored text of scores and block numbers. One fixed format on every machine, whatever
// the user's locale: at most 15 significant digits, exponent form ("1E+15", "1.5E-07") once
// the value reaches 10^15 or its size drops below 10^-4.
#include <optional>
#include <string>
#include <string_view>

namespace data {

/// The stored text of `value`.
std::string numberText(double value);
/// The value of a stored text; nothing when the text is not a number.
std::optional<double> parseNumberText(std::string_view text);

}  // namespace data
