/*
 * Splits a line of label markup into styled runs, and turns code points into UTF-8. parse scans
 * from left to right: a recognised tag changes the open sizes, colours or superscript depth, and
 * anything else is decoded as one character and added to the current run. A tag that is malformed,
 * or closes nothing, therefore shows up as ordinary text. The style state lives inside one parse
 * call, so tags do not carry over to the next line.
 */
#include "engine/render/RichText.h"

#include <array>
#include <charconv>

namespace engine::richtext {

namespace {
// Decode one code point at `i`; a broken sequence counts as one byte of plain text.
uint32_t decode(const std::string& s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow. For E2 82 AC that is two, and the value grows
    // from 0x02 to 0x82 to 0x20AC. Each path moves `i` forward by at least one, which keeps the
    // loop in parse from stalling.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    if (i + extra >= s.size()) {  // cut off at the end
        ++i;
        return b;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += 1 + extra;
    return cp;
}

// `<size=N>` in pixels, or `<size=N%>` as a share (`percent` set).
bool readSizeTag(const std::string& s, size_t i, size_t& end, float& px, bool& percent) {
    static const std::string open = "<size=";
    if (s.compare(i, open.size(), open) != 0) return false;
    size_t close = s.find('>', i);
    if (close == std::string::npos) return false;
    const char* b = s.data() + i + open.size();
    const char* e = s.data() + close;
    // The `e > b` test keeps `<size=>` from looking at the '=' before the value.
    percent = e > b && e[-1] == '%';
    if (percent) --e;
    auto r = std::from_chars(b, e, px);
    // The number must fill the whole tag, so `<size=12px>` is refused; `!(px > 0)` also catches
    // NaN. The limit applies before the division, so a share can be at most 10 times the label's
    // size.
    if (r.ec != std::errc() || r.ptr != e || !(px > 0) || px > 1000) return false;
    if (percent) px /= 100;
    end = close + 1;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool readColorTag(const std::string& s, size_t i, size_t& end, uint8_t rgb[3]) {
    static const std::string open = "<color=#";
    // Seven more characters are needed: six digits and the '>'. FF8000 then gives 255, 128, 0.
    if (s.compare(i, open.size(), open) != 0 || i + open.size() + 7 > s.size()) return false;
    const size_t at = i + open.size();
    if (s[at + 6] != '>') return false;
    for (int k = 0; k < 3; ++k) {
        const int hi = hexDigit(s[at + 2 * k]), lo = hexDigit(s[at + 2 * k + 1]);
        if (hi < 0 || lo < 0) return false;
        rgb[k] = static_cast<uint8_t>(hi * 16 + lo);
    }
    end = at + 7;
    return true;
}
}  // namespace

bool isIcon(uint32_t cp) {
    return (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xF0000 && cp <= 0x10FFFD);
}

// The reverse of decode for whole sequences: 0xE000 takes the three-byte branch and becomes EE 80
// 80.
std::string utf8(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::vector<Run> parse(const std::string& line) {
    std::vector<Run> runs;
    struct Size {
        float px;
        bool percent;
    };
    // Stacks let tags nest: the innermost one applies, and closing it brings back the one around
    // it.
    std::vector<Size> sizes;  // open size tags
    std::vector<std::array<uint8_t, 3>> colors;
    int sup = 0;
    auto append = [&](const std::string& piece, bool icon) {
        Run style;
        style.icon = icon;
        // Picks which field to set. A percentage is a share of the label's size even inside
        // another size tag: `<size=40><size=50%>` gives relative 0.5 and leaves fontPx at 0.
        if (!sizes.empty())
            (sizes.back().percent ? style.relative : style.fontPx) = sizes.back().px;
        if (!colors.empty()) {
            style.hasColor = true;
            style.r = colors.back()[0], style.g = colors.back()[1], style.b = colors.back()[2];
        }
        style.superscript = sup > 0;
        // Neighbouring characters of one style join a single run, so the renderer gets few pieces
        // and whole words.
        if (runs.empty() || !runs.back().sameStyle(style)) runs.push_back(style);
        runs.back().text += piece;
    };
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '<') {
            size_t end;
            float px;
            bool percent;
            uint8_t rgb[3];
            if (readSizeTag(line, i, end, px, percent)) {
                sizes.push_back({px, percent});
                i = end;
                continue;
            }
            if (line.compare(i, 7, "</size>") == 0 && !sizes.empty()) {
                sizes.pop_back();
                i += 7;
                continue;
            }
            if (readColorTag(line, i, end, rgb)) {
                colors.push_back({rgb[0], rgb[1], rgb[2]});
                i = end;
                continue;
            }
            if (line.compare(i, 8, "</color>") == 0 && !colors.empty()) {
                colors.pop_back();
                i += 8;
                continue;
            }
            if (line.compare(i, 5, "<sup>") == 0) {
                // Only depth above zero matters to the style, so nested tags need matching closes
                // but do not shrink the text further.
                ++sup;
                i += 5;
                continue;
            }
            if (line.compare(i, 6, "</sup>") == 0 && sup > 0) {
                --sup;
                i += 6;
                continue;
            }
        }
        size_t start = i;
        uint32_t cp = decode(line, i);
        // The original bytes are copied rather than encoded again, so a broken sequence survives
        // unchanged.
        append(line.substr(start, i - start), isIcon(cp));
    }
    return runs;
}

std::string plain(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        // Split by line first, so that an unclosed tag ends at the line break just as it does when
        // drawn. With no further break, npos makes substr take the rest.
        for (const Run& r : parse(text.substr(start, nl == std::string::npos ? nl : nl - start)))
            out += r.text;
        if (nl == std::string::npos) break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}

}  // namespace engine::richtext
