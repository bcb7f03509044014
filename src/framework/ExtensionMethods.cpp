/*
 * Small helpers for number text, interpolation and percent-encoding, none of which keeps state
 * between calls.
 */
#include "framework/ExtensionMethods.h"

#include <algorithm>
#include <cctype>

#include "framework/BigInteger.h"

std::string ExtensionMethods::ConvertToSmallText(double value, int offset) {
    return AFramework::BigInteger::ToDisplayString(value, offset);
}

double ExtensionMethods::Lerp(double a, double b, double t) {
    // Clamping t keeps the result between the ends: from 10 to 20, t = 1.5 gives 20.
    return a + (b - a) * std::clamp(t, 0.0, 1.0);
}

std::string ExtensionMethods::UrlEscape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum must not get negative values and the shift must index 0 to 15. A
    // space becomes "%20".
    for (unsigned char ch : text) {
        if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}
