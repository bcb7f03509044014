#include "framework/JsonRead.h"

namespace AFramework {

namespace {

// True when no array or object of `text` lies deeper than `maxDepth`. Brackets inside strings
// do not count. On a text that is not JSON the answer may be wrong either way, but the parser
// refuses such a text at the first fault, before it nests deeper than the scan saw.
bool withinDepth(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

template <class Json>
std::optional<Json> read(std::string_view text, std::string* why, const JsonLimits& limits) {
    auto refuse = [why](std::string reason) -> std::optional<Json> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (text.size() > limits.maxBytes)
        return refuse("larger than " + std::to_string(limits.maxBytes) + " bytes");
    if (!withinDepth(text, limits.maxDepth))
        return refuse("nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    try {
        Json value = Json::parse(text.begin(), text.end(), nullptr, false);
        if (value.is_discarded()) return refuse("not JSON");
        return value;
    } catch (const std::exception& e) {  // out of memory; the parser itself does not throw here
        return refuse(std::string("unreadable: ") + e.what());
    }
}

}  // namespace

std::optional<nlohmann::json> ReadJson(std::string_view text, std::string* why,
                                       const JsonLimits& limits) {
    return read<nlohmann::json>(text, why, limits);
}

std::optional<nlohmann::ordered_json> ReadOrderedJson(std::string_view text, std::string* why,
                                                      const JsonLimits& limits) {
    return read<nlohmann::ordered_json>(text, why, limits);
}

}  // namespace AFramework
