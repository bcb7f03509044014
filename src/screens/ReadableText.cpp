#include "screens/ReadableText.h"

#include <algorithm>
#include <cmath>

namespace readable_text {

namespace {
float linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float relativeLuminance(const engine::Color& c) {
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}
}  // namespace

float ContrastRatio(const engine::Color& a, const engine::Color& b) {
    const float la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

engine::Color ReadableOn(const engine::Color& accent, const engine::Color& card,
                         const engine::Color& ink, float ratio) {
    // Small steps keep as much of the accent's hue as the ratio allows.
    for (int step = 0; step <= 20; ++step) {
        const engine::Color c = engine::lerp(accent, ink, step / 20.f).withAlpha(accent.a);
        if (ContrastRatio(c, card) >= ratio) return c;
    }
    return ink.withAlpha(accent.a);
}

std::string GroupedDigits(std::int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    if (negative) digits.erase(0, 1);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace readable_text
