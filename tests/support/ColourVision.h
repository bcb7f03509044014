#pragma once
// What a picture looks like to players with one of the three kinds of colour blindness: the
// standard full-severity simulation matrices of Machado, Oliveira and Fernandes (2009),
// applied to linear RGB.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace colour_vision {

enum class Deficiency { Protanopia, Deuteranopia, Tritanopia };

inline const char* name(Deficiency d) {
    switch (d) {
        case Deficiency::Protanopia:
            return "protanopia";
        case Deficiency::Deuteranopia:
            return "deuteranopia";
        default:
            return "tritanopia";
    }
}

inline float toLinear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
inline float toSrgb(float v) {
    v = std::clamp(v, 0.f, 1.f);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}

struct Rgb {
    float r, g, b;  ///< sRGB, 0..1
};

/// The colour as seen with deficiency `d`.
inline Rgb simulate(Rgb c, Deficiency d) {
    static const float m[3][9] = {
        {0.152286f, 1.052583f, -0.204868f, 0.114503f, 0.786281f, 0.099216f, -0.003882f, -0.048116f,
         1.051998f},
        {0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f, 0.047413f, -0.011820f, 0.042940f,
         0.968881f},
        {1.255528f, -0.076749f, -0.178779f, -0.078411f, 0.930809f, 0.147602f, 0.004733f, 0.691367f,
         0.303900f},
    };
    const float* k = m[static_cast<int>(d)];
    const float r = toLinear(c.r), g = toLinear(c.g), b = toLinear(c.b);
    return {toSrgb(k[0] * r + k[1] * g + k[2] * b), toSrgb(k[3] * r + k[4] * g + k[5] * b),
            toSrgb(k[6] * r + k[7] * g + k[8] * b)};
}

/// Lightness as the eye weighs it (0..1), from an sRGB colour.
inline float lightness(Rgb c) {
    const float y = 0.2126f * toLinear(c.r) + 0.7152f * toLinear(c.g) + 0.0722f * toLinear(c.b);
    return y > 0.008856f ? 1.16f * std::cbrt(y) - 0.16f : 9.033f * y;
}

/// A PNG file read into memory as sRGB pixels.
class Picture {
  public:
    explicit Picture(const std::string& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!rgba) return;
        w_ = rgba->w;
        h_ = rgba->h;
        px_.resize(static_cast<size_t>(w_) * h_);
        for (int y = 0; y < h_; ++y) {
            const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
            for (int x = 0; x < w_; ++x)
                px_[static_cast<size_t>(y) * w_ + x] = {row[4 * x] / 255.f, row[4 * x + 1] / 255.f,
                                                        row[4 * x + 2] / 255.f};
        }
        SDL_FreeSurface(rgba);
    }
    bool loaded() const { return !px_.empty(); }
    int width() const { return w_; }
    int height() const { return h_; }
    Rgb at(int x, int y) const {
        x = std::clamp(x, 0, w_ - 1);
        y = std::clamp(y, 0, h_ - 1);
        return px_[static_cast<size_t>(y) * w_ + x];
    }

  private:
    int w_ = 0, h_ = 0;
    std::vector<Rgb> px_;
};

}  // namespace colour_vision
