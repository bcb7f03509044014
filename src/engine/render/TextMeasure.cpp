#include "engine/render/TextMeasure.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"
#include "engine/render/RichText.h"
#include "engine/render/SdlRenderer.h"

namespace engine::text_measure {

namespace {

// Measured once at a large size and scaled: hinting moves a glyph by a pixel at most, which
// the fit's margin covers.
constexpr int kReferencePx = 96;

struct Fonts {
    TTF_Font* text = nullptr;
    TTF_Font* icons = nullptr;
    std::unordered_map<std::string, float> widths;  ///< per run at the reference size
    Fonts() {
        if (!TTF_WasInit() && TTF_Init() != 0) {
            logLine(std::string("text: cannot start the font library: ") + TTF_GetError());
            return;
        }
        text = TTF_OpenFont(SdlRenderer::fontPath().c_str(), kReferencePx);
        icons = TTF_OpenFont(SdlRenderer::iconFontPath().c_str(), kReferencePx);
    }
    float runWidth(const std::string& s, bool icon) {
        const std::string key = (icon ? "\x1e" : "\x1f") + s;
        auto it = widths.find(key);
        if (it != widths.end()) return it->second;
        TTF_Font* f = icon ? icons : text;
        int w = 0, h = 0;
        if (f) TTF_SizeUTF8(f, s.c_str(), &w, &h);
        if (widths.size() > 4096) widths.clear();
        return widths[key] = static_cast<float>(w);
    }
};

Fonts& fonts() {
    // Labels are laid out on the main thread only.
    static Fonts f;
    return f;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    if (out.empty()) out.emplace_back();
    return out;
}

// Greedy wrap of plain text at spaces; empty when a single word is wider than the box.
std::string wrap(const std::string& text, float px, float boxWidth) {
    std::string out;
    for (const std::string& line : lines(text)) {
        std::stringstream words(line);
        std::string word, current;
        while (words >> word) {
            if (lineWidth(word, px) > boxWidth) return {};
            const std::string longer = current.empty() ? word : current + " " + word;
            if (current.empty() || lineWidth(longer, px) <= boxWidth) {
                current = longer;
            } else {
                out += current + "\n";
                current = word;
            }
        }
        out += current + "\n";
    }
    if (!out.empty()) out.pop_back();
    return out;
}

}  // namespace

float lineWidth(const std::string& line, float fontPx) {
    Fonts& f = fonts();
    float w = 0;
    for (const richtext::Run& run : richtext::parse(line)) {
        float em = run.fontPx > 0 ? run.fontPx : fontPx * run.relative;
        if (run.superscript) em *= 0.6f;
        w += f.runWidth(run.text, run.icon) * em / kReferencePx;
    }
    return w;
}

float width(const std::string& text, float fontPx) {
    float w = 0;
    for (const std::string& line : lines(text)) w = std::max(w, lineWidth(line, fontPx));
    return w;
}

float lineSkip(float fontPx) {
    TTF_Font* f = fonts().text;
    return (f ? static_cast<float>(TTF_FontLineSkip(f)) / kReferencePx : 1.2f) * fontPx;
}

Fitted fit(const std::string& text, float fontPx, float minPx, float boxWidth, float boxHeight) {
    // A little room for the renderer's rounding at the size it rasterises; a line's skip holds
    // the gap under it too, so the last line may reach a little past the box.
    const float room = boxWidth * 0.97f, tall = boxHeight * 1.1f;
    const auto lineCount = [](const std::string& t) {
        return static_cast<float>(std::count(t.begin(), t.end(), '\n') + 1);
    };
    const auto fits = [&](const std::string& t, float px) {
        return width(t, px) <= room && lineCount(t) * lineSkip(px) <= tall;
    };
    if (fits(text, fontPx)) return {text, fontPx};
    // Markup may not be cut across lines, nor an icon parted from its word, so only plain
    // text wraps: first with the breaks that only wrapped a sentence taken out, then at its
    // own breaks.
    bool plain = text.find('<') == std::string::npos;
    for (const richtext::Run& run : richtext::parse(text)) plain = plain && !run.icon;
    if (plain) {
        std::string joined = text;
        for (size_t i = 1; i < joined.size(); ++i)
            if (joined[i] == '\n' && std::string(".?!:").find(joined[i - 1]) == std::string::npos)
                joined[i] = ' ';
        for (const std::string& t : {joined, text}) {
            std::string wrapped = wrap(t, fontPx, room);
            if (wrapped.empty() || !fits(wrapped, fontPx)) continue;
            // Even lines read better than a full one over a lone word: each paragraph at the
            // narrowest width that needs no more lines.
            wrapped.clear();
            for (const std::string& paragraph : lines(t)) {
                std::string best = wrap(paragraph, fontPx, room);
                const auto count = lineCount(best);
                float lo = 0, hi = room;
                for (int step = 0; step < 10; ++step) {
                    const float mid = (lo + hi) / 2;
                    const std::string tighter = wrap(paragraph, fontPx, mid);
                    if (!tighter.empty() && lineCount(tighter) <= count) {
                        hi = mid;
                        best = tighter;
                    } else {
                        lo = mid;
                    }
                }
                wrapped += (wrapped.empty() ? "" : "\n") + best;
            }
            return {wrapped, fontPx};
        }
    }
    // Width and height both grow with the size.
    const float px = std::min(
        {fontPx, room / std::max(width(text, 1), 1e-3f), tall / (lineCount(text) * lineSkip(1))});
    return {text, std::max(minPx, px)};
}

}  // namespace engine::text_measure
