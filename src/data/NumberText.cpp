/*
 * Converts doubles to text and back with the standard character conversions, which ignore the
 * locale. Writing rounds to 15 significant digits, so a value that needs more comes back slightly
 * changed, while whole numbers below 10^15 come back exactly. The words for infinity and NaN are
 * read back too, so callers that need a finite number must check for that themselves.
 */
#include "data/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace data {

std::string numberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";  // also for -0, which reads better as a score
    // 15 significant digits, rounded once; the layout is chosen from the rounded exponent so
    // 999999999999999.9 becomes "1E+15" and not "1000000000000000".
    char buf[64];
    // One digit before the point and 14 after it make the 15. For 1536 the text is
    // "1.53600000000000e+03", which leaves digits "1536" and exponent 3.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));  // [-]d.dddddddddddddde[+-]x
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    auto e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());

    // Built with append only: GCC 12 warns falsely on chains of string operator+ here.
    std::string out;
    if (negative) out.push_back('-');
    if (exponent >= 15 || exponent < -4) {
        out.push_back(digits[0]);
        if (digits.size() > 1) out.append(".").append(digits, 1, std::string::npos);
        out.append(exponent < 0 ? "E-" : "E+");
        int mag = std::abs(exponent);
        if (mag < 10) out.push_back('0');
        out.append(std::to_string(mag));
    } else if (exponent < 0) {
        // The point sits before all the digits. For 0.00015 the exponent is -4, so three zeros go
        // between "0." and "15".
        out.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(digits);
    } else {
        // Count of digits before the point. 1000 has digits "1" and whole 4, so three zeros are
        // added; 12.5 has digits "125" and whole 2, so it splits into "12" and "5".
        auto whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out.append(digits).append(whole - digits.size(), '0');
        } else {
            out.append(digits, 0, whole).append(".").append(digits, whole, std::string::npos);
        }
    }
    return out;
}

std::optional<double> parseNumberText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text == "Infinity") return HUGE_VAL;
    if (text == "-Infinity") return -HUGE_VAL;
    if (text == "NaN") return std::nan("");
    // from_chars does not accept a leading plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Turns away bare words such as "inf" and "nan", which from_chars would otherwise accept.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) ||
                          text.front() == '-' || text.front() == '.'))
        return std::nullopt;
    double value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12abc" is refused, and so is a number too large for a
    // double.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace data
