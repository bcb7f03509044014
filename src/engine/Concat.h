#pragma once
// Concat("x", 3) == "x3": a text appended piece by piece into one string.
//
// Prefer it to `"x" + std::to_string(n)`: that sum builds a temporary per piece, and GCC 12 at
// -O3 takes the literal's insertion in front of the temporary for an overlapping copy
// (-Wrestrict), which fails a -Werror build.
#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

namespace concat_detail {
template <class T>
void append(std::string& out, const T& piece) {
    if constexpr (std::is_same_v<T, char>) {
        out.push_back(piece);
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, piece);
        out.append(buf, r.ptr);
    } else {
        out.append(std::string_view(piece));
    }
}
}  // namespace concat_detail

/// The pieces (texts, characters, integers in decimal) one after the other.
template <class... Pieces>
std::string Concat(const Pieces&... pieces) {
    std::string out;
    (concat_detail::append(out, pieces), ...);
    return out;
}

}  // namespace engine
