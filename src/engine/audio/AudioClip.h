#pragma once
// A sound effect held in memory: one channel of float samples in [-1, 1].
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    static constexpr int kSampleRate = 44100;

    std::string name;
    int sampleRate = kSampleRate;
    std::vector<float> samples;  ///< mono

    bool empty() const { return samples.empty(); }
    /// Length in seconds.
    float length() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f;
    }
};

/// The clip as 16-bit PCM, clamped to full scale.
std::vector<std::int16_t> toPcm16(const AudioClip& clip);

/// The clip as a complete mono 16-bit WAV file image.
std::vector<std::uint8_t> encodeWav(const AudioClip& clip);

/// The clip played `pitch` times faster (higher and shorter), by linear interpolation.
AudioClip resampled(const AudioClip& clip, float pitch);

}  // namespace engine
