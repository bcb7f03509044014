#pragma once
// Text sizes with the game's fonts, for layout that has no renderer at hand (labels that fit
// their box). Widths are in canvas pixels at an em size; markup and icons count as drawn.
#include <string>

namespace engine::text_measure {

/// Width of one line (no line breaks) of label text at `fontPx`.
float lineWidth(const std::string& line, float fontPx);
/// Width of the widest line of `text` at `fontPx`.
float width(const std::string& text, float fontPx);
/// Distance between the baselines of two lines at `fontPx`.
float lineSkip(float fontPx);

/// A text laid into a box: its lines and em size.
struct Fitted {
    std::string text;
    float fontPx = 0;
};
/// `text` at `fontPx` if it fits the box; else wrapped at spaces (sentences kept on their own
/// lines) when the lines fit the box's height too; else at the largest size down to `minPx` at
/// which it fits (`minPx` when nothing fits).
Fitted fit(const std::string& text, float fontPx, float minPx, float boxWidth, float boxHeight);

}  // namespace engine::text_measure
