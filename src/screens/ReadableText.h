#pragma once
// Text colours that stay readable on the card whatever the skin, and the one way the
// leaderboard and the records write a score.
#include <cstdint>
#include <string>

#include "engine/Math.h"

namespace readable_text {

/// The contrast ratio of two opaque colours (1 to 21), the usual measure of legible text.
float ContrastRatio(const engine::Color& a, const engine::Color& b);

/// `accent` moved towards `ink` just far enough to reach `ratio` against `card` (light skins'
/// pastel accents are too pale for text as they stand); `accent` itself when it already does.
engine::Color ReadableOn(const engine::Color& accent, const engine::Color& card,
                         const engine::Color& ink, float ratio = 4.5f);

/// Every digit, grouped by thousands: 32256 is "32,256".
std::string GroupedDigits(std::int64_t value);

}  // namespace readable_text
