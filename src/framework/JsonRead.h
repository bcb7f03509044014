#pragma once
// The one way in for JSON texts from outside the program: saved games, the save container,
// remote values. A text is refused, never half-read, when it is larger or nested deeper than
// the limits: the depth is measured before any tree is built, because building, copying and
// writing a deep tree all recurse and a hostile text would overflow the stack.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace AFramework {

/// Bounds on a JSON text from outside.
struct JsonLimits {
    /// Arrays and objects inside each other; the game's own documents use fewer than 5.
    std::size_t maxDepth = 64;
    /// The whole text in bytes.
    std::size_t maxBytes = std::size_t{1} << 20;
    /// A text the parser refuses for single tokens is read again with each number too large
    /// for a double as null, and each unpaired surrogate or broken UTF-8 byte in a string as
    /// U+FFFD: one damaged member then costs that member, not the whole document.
    bool mendTokens = false;
};

/// `text` with the tokens `JsonLimits::mendTokens` mends replaced; `mended` counts them.
std::string MendJsonTokens(std::string_view text, std::size_t& mended);

/// The value of `text`, or nothing when it is not JSON or lies outside `limits`; `why` then
/// says which, for the caller's log line. Never throws.
std::optional<nlohmann::json> ReadJson(std::string_view text, std::string* why = nullptr,
                                       const JsonLimits& limits = {});
/// The same, keeping the members in the order of the text.
std::optional<nlohmann::ordered_json> ReadOrderedJson(std::string_view text,
                                                      std::string* why = nullptr,
                                                      const JsonLimits& limits = {});

}  // namespace AFramework
