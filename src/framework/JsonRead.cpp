/*
 * Turns JSON text into a tree after checking its size and nesting, and can repair damaged tokens.
 * Both public readers go through the read template, which makes the cheap checks first, then a
 * plain parse, and calls MendJsonTokens for a second parse when that fails and the limits ask for
 * it. A refusal comes back as an empty optional with a reason. Mending leaves brackets outside
 * strings alone, so the depth measured on the original text still holds.
 */
#include "framework/JsonRead.h"

#include <charconv>
#include <system_error>

namespace AFramework {

namespace {

// True when no array or object of `text` lies deeper than `maxDepth`. Brackets inside strings
// do not count. On a text that is not JSON the answer may be wrong either way, but the parser
// refuses such a text at the first fault, before it nests deeper than the scan saw.
bool withinDepth(std::string_view text, std::size_t maxDepth) {
    // A plain loop with a counter, so the check itself does not recurse. With maxDepth 2, [[1]]
    // passes and [[[ fails at the third bracket.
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
            // The depth > 0 test keeps a stray closing bracket from wrapping the unsigned counter.
            --depth;
        }
    }
    return true;
}

// Reads four hex digits into cp, which is meaningful only when this returns true. 00e9 gives 14 *
// 16 + 9 = 233.
bool isHex4(std::string_view t, std::size_t at, unsigned& cp) {
    if (at + 4 > t.size()) return false;
    cp = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const char c = t[k];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return false;
        cp = cp * 16 + static_cast<unsigned>(d);
    }
    return true;
}

/// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t utf8Length(std::string_view t, std::size_t at) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char b0 = b(at);
    std::size_t len = 0;
    // Range of the second byte, narrowed for four lead bytes: E0 and F0 would otherwise allow
    // overlong forms, ED surrogates, and F4 values above U+10FFFF. So ED A0 80 gives 0, because A0
    // is above 9F.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (at + len > t.size()) return 0;
    if (b(at + 1) < lo || b(at + 1) > hi) return 0;
    for (std::size_t k = at + 2; k < at + len; ++k)
        if (b(k) < 0x80 || b(k) > 0xBF) return 0;
    return len;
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
        if (!value.is_discarded()) return value;
        if (limits.mendTokens) {
            std::size_t mended = 0;
            const std::string again = MendJsonTokens(text, mended);
            // With nothing replaced, a second parse would fail in the same way.
            if (mended > 0) {
                value = Json::parse(again.begin(), again.end(), nullptr, false);
                if (!value.is_discarded()) return value;
            }
        }
        return refuse("not JSON");
    } catch (const std::exception& e) {  // out of memory; the parser itself does not throw here
        return refuse(std::string("unreadable: ") + e.what());
    }
}

}  // namespace

// Walks the text once and copies what it does not replace; faults of structure pass through for
// the parser to refuse. mended is counted up from the caller's value, so it has to start at 0.
std::string MendJsonTokens(std::string_view t, std::size_t& mended) {
    static constexpr std::string_view kReplacement = "\\ufffd";
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n) {
        const char c = t[i];
        if (c == '"') {
            out += '"';
            ++i;
            while (i < n && t[i] != '"') {
                const char ch = t[i];
                unsigned cp = 0;
                if (ch == '\\' && i + 1 < n && t[i + 1] == 'u' && isHex4(t, i + 2, cp)) {
                    unsigned low = 0;
                    const bool high = cp >= 0xD800 && cp <= 0xDBFF;
                    if (high && i + 11 < n && t[i + 6] == '\\' && t[i + 7] == 'u' &&
                        isHex4(t, i + 8, low) && low >= 0xDC00 && low <= 0xDFFF) {
                        out.append(t.substr(i, 12));
                        i += 12;
                    } else if (high || (cp >= 0xDC00 && cp <= 0xDFFF)) {
                        out += kReplacement;
                        ++mended;
                        i += 6;
                    } else {
                        out.append(t.substr(i, 6));
                        i += 6;
                    }
                } else if (ch == '\\' && i + 1 < n) {
                    out.append(t.substr(i, 2));
                    i += 2;
                } else if (static_cast<unsigned char>(ch) >= 0x80) {
                    if (const std::size_t len = utf8Length(t, i)) {
                        out.append(t.substr(i, len));
                        i += len;
                    } else {
                        out += kReplacement;
                        ++mended;
                        // One byte on, not a whole sequence, so the next byte is judged by itself:
                        // E2 82 41 becomes two replacements and then A.
                        ++i;
                    }
                } else {
                    out += ch;
                    ++i;
                }
            }
            if (i < n) {
                out += '"';
                ++i;
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t j = i;
            bool negativeExponent = false;
            while (j < n && (t[j] == '-' || t[j] == '+' || t[j] == '.' || t[j] == 'e' ||
                             t[j] == 'E' || (t[j] >= '0' && t[j] <= '9'))) {
                // from_chars reports too large and too small with the same error, so the sign of
                // the exponent tells them apart: 1e999 becomes null, 1e-999 stays.
                if ((t[j] == 'e' || t[j] == 'E') && j + 1 < n && t[j + 1] == '-')
                    negativeExponent = true;
                ++j;
            }
            double v = 0;
            const auto r = std::from_chars(t.data() + i, t.data() + j, v);
            // Too small reads as 0 already; too large is what the parser refuses.
            if (r.ec == std::errc::result_out_of_range && !negativeExponent) {
                out += "null";
                ++mended;
            } else {
                out.append(t.substr(i, j - i));
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::optional<nlohmann::json> ReadJson(std::string_view text, std::string* why,
                                       const JsonLimits& limits) {
    return read<nlohmann::json>(text, why, limits);
}

std::optional<nlohmann::ordered_json> ReadOrderedJson(std::string_view text, std::string* why,
                                                      const JsonLimits& limits) {
    return read<nlohmann::ordered_json>(text, why, limits);
}

}  // namespace AFramework
