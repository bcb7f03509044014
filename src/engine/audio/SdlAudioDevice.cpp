#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include "engine/Log.h"

namespace engine {

namespace {
/// Holds the device's lock while it lives, so the audio thread never sees half a change.
class DeviceLock {
  public:
    explicit DeviceLock(SDL_AudioDeviceID d) : d_(d) { SDL_LockAudioDevice(d_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(d_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

  private:
    SDL_AudioDeviceID d_;
};
// The sound system's own complaints. alsa-lib writes them straight to standard error, nine
// lines on a machine without a sound card before SDL gives its one-line reason; they are kept
// here instead, and the last of them, the one that gave up, joins the device's one log line.
struct SoundSystemNoise {
    std::mutex mutex;
    bool collecting = false;
    std::string last;

    void begin() {
        std::lock_guard lock(mutex);
        collecting = true;
        last.clear();
    }
    /// Stop collecting; answer the last complaint ("" for none).
    std::string end() {
        std::lock_guard lock(mutex);
        collecting = false;
        return std::exchange(last, {});
    }
    void heard(const char* text) {
        std::lock_guard lock(mutex);
        if (collecting) last = text;  // later chatter of the device stays out of the log
    }
};

SoundSystemNoise& noise() {
    static SoundSystemNoise n;
    return n;
}

#if defined(__linux__)
void quietAlsaHandler(const char*, int, const char*, int, const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    noise().heard(text);
}

/// Route alsa-lib's messages to `noise()`, once per process. SDL loads the same library by
/// the same name, so the handler is the one it uses; without the library nothing changes.
void quietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!lib) return;
        auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
        if (set) set(&quietAlsaHandler);
        // The library stays loaded: the handler must outlive every device.
    });
}
#else
void quietAlsa() {}
#endif

std::string withNoise(std::string line) {
    const std::string heard = noise().end();
    if (!heard.empty()) line += " [sound system: " + heard + "]";
    return line;
}
}  // namespace

SdlAudioDevice::SdlAudioDevice() {
    quietAlsa();
    noise().begin();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            logLine(withNoise(std::string("No audio device, playing silently: ") + SDL_GetError()));
            return;
        }
        ownsAudioSubsystem_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = AudioClip::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // A short buffer keeps taps and merges tight with what the player sees.
    want.samples = 512;
    want.callback = &SdlAudioDevice::fill;
    want.userdata = this;
    // SDL converts to whatever the hardware takes, so the mix is always float at our rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        logLine(withNoise(std::string("No audio device, playing silently: ") + SDL_GetError()));
        if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
        return;
    }
    // A device that opened after some complaints says so once.
    if (const std::string heard = noise().end(); !heard.empty())
        logLine("Audio device open; the sound system said: " + heard);
    outChannels_ = have.channels;
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudioDevice::~SdlAudioDevice() {
    // With no device, the constructor has already released what it started.
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for the audio thread
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::fill(void* self, Uint8* stream, int bytes) {
    auto* d = static_cast<SdlAudioDevice*>(self);
    // SDL counts bytes and mix() counts frames: 4096 bytes of stereo float are 512 frames.
    d->mix(reinterpret_cast<float*>(stream),
           bytes / static_cast<int>(sizeof(float)) / d->outChannels_);
}

void SdlAudioDevice::mix(float* out, int frames) {
    // Voices are added to the buffer, so it has to start as silence.
    std::fill(out, out + frames * outChannels_, 0.0f);
    for (Voice& v : voices_) {
        if (!v.samples || v.paused) continue;
        const std::vector<float>& s = *v.samples;
        // The last block of a sound may be short: 700 samples at position 512 give 188 more. The
        // position never passes the end, so the unsigned subtraction cannot wrap.
        const std::size_t n = std::min<std::size_t>(frames, s.size() - v.pos);
        for (std::size_t i = 0; i < n; ++i) {
            const float x = s[v.pos + i] * v.volume;
            for (int c = 0; c < outChannels_; ++c) out[i * outChannels_ + c] += x;
        }
        v.pos += n;
        if (v.pos >= s.size()) v.samples = nullptr;  // the cache still holds the samples
    }
    // Sounds that overlap can add up past full scale: 0.8 and 0.7 are cut to 1.
    for (int i = 0; i < frames * outChannels_; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

SdlAudioDevice::Samples SdlAudioDevice::samplesFor(const AudioClip& clip, float pitch) {
    // Pitch is rounded to hundredths so that near-equal values share one cache entry: 1.196 and
    // 1.204 both become 120.
    const int cents = static_cast<int>(std::lround(std::clamp(pitch, 0.25f, 4.0f) * 100.0f));
    // Clips with the same name and sample count are taken to be the same sound.
    const Key key{clip.name, clip.samples.size(), cents};
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    AudioClip shaped = cents == 100 ? clip : resampled(clip, cents / 100.0f);
    for (float& s : shaped.samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    auto samples = std::make_shared<const std::vector<float>>(std::move(shaped.samples));
    cache_.emplace(key, samples);
    return samples;
}

int SdlAudioDevice::channelOf(int handle) const {
    if (handle <= 0) return -1;
    for (int c = 0; c < kChannels; ++c)
        if (voices_[c].handle == handle) return c;
    return -1;
}

int SdlAudioDevice::play(const AudioClip& clip, float volume, float pitch) {
    if (device_ == 0 || clip.empty()) return -1;
    // Done before taking the lock, so resampling does not hold up the audio callback.
    Samples samples = samplesFor(clip, pitch);
    DeviceLock lock(device_);
    // With every channel busy the new sound is dropped rather than cutting one off.
    auto free =
        std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.samples; });
    if (free == voices_.end()) return -1;
    *free = Voice{std::move(samples), 0, std::clamp(volume, 0.0f, 1.0f), false, nextHandle_};
    return nextHandle_++;
}

void SdlAudioDevice::pause(int handle) {
    if (device_ == 0) return;
    DeviceLock lock(device_);
    if (int c = channelOf(handle); c >= 0) voices_[c].paused = true;
}

void SdlAudioDevice::resume(int handle) {
    if (device_ == 0) return;
    DeviceLock lock(device_);
    if (int c = channelOf(handle); c >= 0) voices_[c].paused = false;
}

void SdlAudioDevice::stop(int handle) {
    if (device_ == 0) return;
    DeviceLock lock(device_);
    if (int c = channelOf(handle); c >= 0) voices_[c] = Voice{};
}

void SdlAudioDevice::pauseAll() {
    if (device_ == 0) return;
    DeviceLock lock(device_);
    // This marks the voices as they are now; play() clears the flag, so a sound started later is
    // heard at once.
    for (Voice& v : voices_) v.paused = true;
}

void SdlAudioDevice::resumeAll() {
    if (device_ == 0) return;
    DeviceLock lock(device_);
    // Also resumes sounds that were paused one by one.
    for (Voice& v : voices_) v.paused = false;
}

bool SdlAudioDevice::isPlaying(int handle) const {
    if (device_ == 0) return false;
    DeviceLock lock(device_);
    const int c = channelOf(handle);
    // A finished voice keeps its handle until the channel is used again, so the samples decide.
    return c >= 0 && voices_[c].samples != nullptr;
}

}  // namespace engine
