#pragma once
// The few generators every sound of the game is made of. A sound is a list of layers mixed
// together; each layer is one generator under one envelope.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::synth {

enum class Gen {
    Tone,     ///< additive harmonics: bright plucks, brass, beeps
    Bell,     ///< two-operator FM whose brightness fades with the envelope
    Noise,    ///< white noise through a swept one-pole filter: whooshes, pops, clicks
    Crackle,  ///< sparse noise grains through the same filter: confetti, debris
};

struct Layer {
    Gen gen = Gen::Tone;
    float at = 0.0f;    ///< start in the clip (s)
    float dur = 0.2f;   ///< length (s); the last few ms fade out
    float f0 = 440.0f;  ///< pitch, or filter cut-off for noise (Hz)
    float f1 = 0.0f;    ///< end of an exponential sweep from f0; 0 keeps f0
    float gain = 1.0f;  ///< peak of this layer in the mix
    float attack = 0.003f;
    float decay = 0.0f;    ///< exponential time constant after the attack (s); 0 holds
    float bright = 0.0f;   ///< Tone: harmonic k has amplitude bright^(k-1); 0 is a sine
    bool odd = false;      ///< Tone: odd harmonics only, a hollow square-ish beep
    float ratio = 1.0f;    ///< Bell: modulator / carrier; whole numbers stay harmonic
    float index = 1.0f;    ///< Bell: modulation depth at the peak of the envelope
    float band = 0.0f;     ///< Noise: also cut below f0 * band (0 leaves a plain low-pass)
    float density = 0.0f;  ///< Crackle: grains per second
    float vibrato = 0.0f;  ///< depth in semitones, at 6 Hz
};

/// The generators' version. Bump it whenever a change here alters the samples they make: clips
/// kept on disk are keyed by it together with the recipes.
constexpr std::uint32_t kGeneratorVersion = 1;

/// Frequency of a MIDI note number (69 is A 440).
float hz(float note);

/// The layer shifted by `semitones` (its sweep too) and started `delay` seconds later.
Layer shifted(Layer layer, float semitones, float delay);

/// The same layer once per entry of `semitones`, each `step` seconds after the one before.
std::vector<Layer> seq(const Layer& layer, std::vector<float> semitones, float step);

/// How many samples `render` makes of `layers`, known without rendering them.
std::size_t sampleCount(const std::vector<Layer>& layers, int sampleRate);

/// Mix `layers` and scale the mix so its peak is `level`. Deterministic for a given seed.
std::vector<float> render(const std::vector<Layer>& layers, int sampleRate, float level,
                          std::uint32_t seed);

}  // namespace engine::synth
