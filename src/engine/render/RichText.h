#pragma once
// The small markup our labels understand, split into runs the renderer draws one by one:
// `<size=N>...</size>` draws its text at N canvas pixels (`<size=70%>` at a share of the
// label's size), `<color=#RRGGBB>...</color>` in that colour, `<sup>...</sup>` small and
// raised, and characters of the Private Use Area are icon glyphs drawn with the icon font.
// Anything else is plain text.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::richtext {

struct Run {
    std::string text;  ///< UTF-8, no markup
    bool icon = false;
    float fontPx = 0;    ///< 0: the label's own size
    float relative = 1;  ///< a share of the label's size (with fontPx 0)
    bool hasColor = false;
    uint8_t r = 255, g = 255, b = 255;
    bool superscript = false;
    bool sameStyle(const Run& o) const {
        return icon == o.icon && fontPx == o.fontPx && relative == o.relative &&
               hasColor == o.hasColor && r == o.r && g == o.g && b == o.b &&
               superscript == o.superscript;
    }
};

/// The runs of one line (no line breaks inside).
std::vector<Run> parse(const std::string& line);
/// The text without markup, icons included (for automation and logs).
std::string plain(const std::string& text);
/// A code point as UTF-8.
std::string utf8(uint32_t codepoint);
/// Whether a code point belongs to the icon font (the Private Use Areas).
bool isIcon(uint32_t codepoint);

}  // namespace engine::richtext
