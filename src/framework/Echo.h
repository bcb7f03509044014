#pragma once
// What a command echoes back of its input in an error, cut so that one long word cannot
// flood the error line.
#include <cstddef>
#include <string>

/// `input` cut to 80 characters ("..." marks a cut).
inline std::string echoText(const std::string& input) {
    constexpr size_t kMax = 80;
    if (input.size() <= kMax) return input;
    return input.substr(0, kMax) + "...";
}
