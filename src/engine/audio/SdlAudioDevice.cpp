#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace engine {

SdlAudioDevice::SdlAudioDevice() {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            logLine(std::string("No audio device, playing silently: ") + SDL_GetError());
            return;
        }
        ownsAudioSubsystem_ = true;
    }
    // A short buffer keeps taps and merges tight with what the player sees.
    if (Mix_OpenAudio(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 512) != 0) {
        logLine(std::string("No audio device, playing silently: ") + Mix_GetError());
        if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
        return;
    }
    Mix_AllocateChannels(kChannels);
    channelHandle_.assign(kChannels, 0);
    open_ = true;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [key, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioDevice::chunkFor(const AudioClip& clip, float pitch) {
    const int cents = static_cast<int>(std::lround(std::clamp(pitch, 0.25f, 4.0f) * 100.0f));
    const Key key{clip.name, clip.samples.size(), cents};
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
    // Going through a WAV image lets the mixer convert to whatever format the device took.
    const std::vector<std::uint8_t> wav =
        encodeWav(cents == 100 ? clip : resampled(clip, cents / 100.0f));
    Mix_Chunk* chunk =
        Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (!chunk) {
        logLine("Could not prepare sound " + clip.name + ": " + Mix_GetError());
        return nullptr;
    }
    chunks_.emplace(key, chunk);
    return chunk;
}

int SdlAudioDevice::channelOf(int handle) const {
    if (handle <= 0) return -1;
    auto it = std::find(channelHandle_.begin(), channelHandle_.end(), handle);
    return it == channelHandle_.end() ? -1 : static_cast<int>(it - channelHandle_.begin());
}

int SdlAudioDevice::play(const AudioClip& clip, float volume, float pitch) {
    if (!open_ || clip.empty()) return -1;
    Mix_Chunk* chunk = chunkFor(clip, pitch);
    if (!chunk) return -1;
    // Pick the channel ourselves so its volume is set before the first sample plays. With
    // every channel busy the new sound is dropped rather than cutting one off.
    int channel = 0;
    while (channel < kChannels && Mix_Playing(channel)) ++channel;
    if (channel == kChannels) return -1;
    Mix_Volume(channel,
               static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    if (Mix_PlayChannel(channel, chunk, 0) != channel) return -1;
    channelHandle_[channel] = nextHandle_;
    return nextHandle_++;
}

void SdlAudioDevice::pause(int handle) {
    if (int c = channelOf(handle); c >= 0) Mix_Pause(c);
}

void SdlAudioDevice::resume(int handle) {
    if (int c = channelOf(handle); c >= 0) Mix_Resume(c);
}

void SdlAudioDevice::stop(int handle) {
    if (int c = channelOf(handle); c >= 0) {
        Mix_HaltChannel(c);
        channelHandle_[c] = 0;
    }
}

void SdlAudioDevice::pauseAll() {
    if (open_) Mix_Pause(-1);
}

void SdlAudioDevice::resumeAll() {
    if (open_) Mix_Resume(-1);
}

bool SdlAudioDevice::isPlaying(int handle) const {
    const int c = channelOf(handle);
    return c >= 0 && Mix_Playing(c) != 0;
}

}  // namespace engine
