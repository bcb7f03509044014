#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::synth {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr int kHarmonics = 6;

/// Small and fixed, so a clip comes out the same on every machine and every run.
struct Xorshift {
    std::uint32_t s;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 2147483648.0f - 1.0f;  // [-1, 1)
    }
};

float envelope(const Layer& l, float t) {
    float e = 1.0f;
    if (l.attack > 0.0f && t < l.attack) {
        e = t / l.attack;
    } else if (l.decay > 0.0f) {
        e = std::exp(-(t - l.attack) / l.decay);
    }
    // Every layer ends on a short half-cosine so nothing stops with a click.
    const float fade = std::min(0.012f, 0.3f * l.dur);
    const float left = l.dur - t;
    if (left < fade)
        e *= 0.5f - 0.5f * std::cos(static_cast<float>(std::numbers::pi) * left / fade);
    return e;
}

/// One layer on its own, not yet scaled.
std::vector<float> renderLayer(const Layer& l, int rate, std::uint32_t seed) {
    const auto n = static_cast<std::size_t>(std::max(0.0f, l.dur) * rate);
    std::vector<float> out(n);
    const double nyquist = 0.45 * rate;
    const float f1 = l.f1 > 0.0f ? l.f1 : l.f0;
    Xorshift rng{seed | 1u};
    double phase = 0.0, modPhase = 0.0;
    float low[2] = {0.0f, 0.0f}, high[2] = {0.0f, 0.0f}, grain = 0.0f;
    const auto pole = [rate](double cut) {
        return static_cast<float>(1.0 - std::exp(-kTau * std::min(cut, 0.49 * rate) / rate));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float env = envelope(l, t);
        const float u = l.dur > 0.0f ? t / l.dur : 0.0f;
        double f = l.f0 * std::pow(f1 / l.f0, u);
        if (l.vibrato > 0.0f) f *= std::exp2(l.vibrato / 12.0 * std::sin(kTau * 6.0 * t));
        float s = 0.0f;
        switch (l.gen) {
            case Gen::Tone: {
                float sum = 0.0f, norm = 0.0f, a = 1.0f;
                for (int k = 1; k <= kHarmonics && k * f < nyquist; ++k) {
                    if (!l.odd || k % 2 == 1) {
                        sum += a * static_cast<float>(std::sin(k * phase));
                        norm += a;
                    }
                    a *= l.bright;
                }
                s = norm > 0.0f ? sum / norm : 0.0f;
                break;
            }
            case Gen::Bell:
                s = static_cast<float>(std::sin(phase + l.index * env * std::sin(modPhase)));
                modPhase += kTau * f * l.ratio / rate;
                break;
            case Gen::Noise:
            case Gen::Crackle: {
                float x = rng.next();
                if (l.gen == Gen::Crackle) {
                    // Each grain is a few ms of noise with its own random strength.
                    if ((rng.next() * 0.5f + 0.5f) < l.density / rate) {
                        grain = 0.3f + 0.7f * (rng.next() * 0.5f + 0.5f);
                    }
                    x *= grain;
                    grain *= 0.995f;  // about 4 ms
                }
                // Two one-pole stages each way give 12 dB/octave skirts, enough for a sweep
                // to be heard moving without any filter that could ring or blow up.
                const float lp = pole(f), hp = pole(f * l.band);
                low[0] += lp * (x - low[0]);
                low[1] += lp * (low[0] - low[1]);
                s = low[1];
                if (l.band > 0.0f) {
                    high[0] += hp * (s - high[0]);
                    s -= high[0];
                    high[1] += hp * (s - high[1]);
                    s -= high[1];
                }
                break;
            }
        }
        phase += kTau * f / rate;
        out[i] = s * env;
    }
    return out;
}

}  // namespace

float hz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

Layer shifted(Layer layer, float semitones, float delay) {
    const float k = std::exp2(semitones / 12.0f);
    layer.f0 *= k;
    layer.f1 *= k;
    layer.at += delay;
    return layer;
}

std::vector<Layer> seq(const Layer& layer, std::vector<float> semitones, float step) {
    std::vector<Layer> out;
    for (std::size_t i = 0; i < semitones.size(); ++i) {
        out.push_back(shifted(layer, semitones[i], step * static_cast<float>(i)));
    }
    return out;
}

std::size_t sampleCount(const std::vector<Layer>& layers, int sampleRate) {
    float end = 0.0f;
    for (const Layer& l : layers) end = std::max(end, l.at + l.dur);
    return static_cast<std::size_t>(end * sampleRate) + 1;
}

std::vector<float> render(const std::vector<Layer>& layers, int sampleRate, float level,
                          std::uint32_t seed) {
    std::vector<float> mix(sampleCount(layers, sampleRate), 0.0f);
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const Layer& l = layers[k];
        std::vector<float> part = renderLayer(l, sampleRate, seed + 0x9E3779B9u * (k + 1));
        // Scale each layer to its own peak so the gains in a recipe mean what they say.
        float peak = 0.0f;
        for (float s : part) peak = std::max(peak, std::abs(s));
        if (peak <= 0.0f) continue;
        const float g = l.gain / peak;
        const auto start = static_cast<std::size_t>(l.at * sampleRate);
        for (std::size_t i = 0; i < part.size() && start + i < mix.size(); ++i) {
            mix[start + i] += part[i] * g;
        }
    }
    float peak = 0.0f;
    for (float s : mix) peak = std::max(peak, std::abs(s));
    if (peak > 0.0f) {
        for (float& s : mix) s *= level / peak;
    }
    // The mix itself fades over its last 5 ms as well, and starts from silence.
    const std::size_t fade = std::min<std::size_t>(mix.size(), sampleRate / 200);
    for (std::size_t i = 0; i < fade; ++i) mix[mix.size() - 1 - i] *= static_cast<float>(i) / fade;
    if (!mix.empty()) mix.front() = 0.0f;
    return mix;
}

}  // namespace engine::synth
