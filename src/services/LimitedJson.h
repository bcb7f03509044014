#pragma once
// Parsing JSON that came from outside the game: refused when it is larger or nested deeper
// than its caller allows, and never throws.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace services {

/// The value of `text`, or a discarded value (`is_discarded()`) when it is not JSON, is
/// longer than `maxBytes` or nests arrays and objects deeper than `maxDepth`.
inline nlohmann::json parseLimitedJson(const std::string& text, size_t maxBytes, int maxDepth) {
    if (text.size() > maxBytes) return nlohmann::json(nlohmann::json::value_t::discarded);
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth) return nlohmann::json(nlohmann::json::value_t::discarded);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace services
