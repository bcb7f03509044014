/*
 * Converts float clips to 16-bit samples, to a WAV file image, or to a clip of another speed.
 * encodeWav() builds on toPcm16() and writes its numbers byte by byte, low byte first. resampled()
 * keeps the sample rate and changes the number of samples, which is what shifts the pitch.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::vector<std::int16_t> toPcm16(const AudioClip& clip) {
    std::vector<std::int16_t> pcm(clip.samples.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        float s = clip.samples[i];
        // NaN would pass through the clamp and has no defined rounding, so it becomes silence, as
        // do infinities.
        if (!std::isfinite(s)) s = 0.0f;
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    }
    return pcm;
}

namespace {
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
}  // namespace

std::vector<std::uint8_t> encodeWav(const AudioClip& clip) {
    const std::vector<std::int16_t> pcm = toPcm16(clip);
    const auto dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    const auto rate = static_cast<std::uint32_t>(clip.sampleRate);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 100 samples make 200 data bytes, 236 here
    // and a 244-byte file.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    // WAV is little-endian whatever the machine is.
    for (std::int16_t s : pcm) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

AudioClip resampled(const AudioClip& clip, float pitch) {
    AudioClip out;
    out.name = clip.name;
    out.sampleRate = clip.sampleRate;
    // Written this way round so that a NaN pitch is refused too.
    if (clip.empty() || !(pitch > 0.0f)) return out;
    const std::size_t n = clip.samples.size();
    const auto m = static_cast<std::size_t>(std::max(1.0, std::floor(n / double(pitch))));
    out.samples.resize(m);
    for (std::size_t i = 0; i < m; ++i) {
        // At pitch 1.5, output sample 1 reads position 1.5, halfway between source samples 1 and
        // 2. Beyond the end, both indexes stay on the last sample.
        const double pos = i * double(pitch);
        const auto j = static_cast<std::size_t>(pos);
        const float frac = static_cast<float>(pos - j);
        const float a = clip.samples[std::min(j, n - 1)];
        const float b = clip.samples[std::min(j + 1, n - 1)];
        out.samples[i] = a + (b - a) * frac;
    }
    return out;
}

}  // namespace engine
