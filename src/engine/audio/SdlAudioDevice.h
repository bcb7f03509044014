#pragma once
// Sound through SDL's audio device, mixed here: a few short effects need no more than a sum of
// voices, and a mixing library would bring dozens of codec libraries into every start of the
// program, headless ones included. If no audio device can be opened the game carries on in
// silence.
#include <SDL_audio.h>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class SdlAudioDevice : public AudioDevice {
  public:
    static constexpr int kChannels = 32;

    /// Opens the audio subsystem (only that, never video) and one output device.
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    /// False when opening failed and every call does nothing.
    bool isOpen() const { return device_ != 0; }

    int play(const AudioClip& clip, float volume = 1.0f, float pitch = 1.0f) override;
    void pause(int handle) override;
    void resume(int handle) override;
    void stop(int handle) override;
    void pauseAll() override;
    void resumeAll() override;
    bool isPlaying(int handle) const override;

  private:
    using Samples = std::shared_ptr<const std::vector<float>>;
    /// One channel. `handle` stays after the sound ends, so an old handle finds no sound
    /// rather than a newer one.
    struct Voice {
        Samples samples;  ///< null: the channel is free
        std::size_t pos = 0;
        float volume = 1.0f;
        bool paused = false;
        int handle = 0;
    };

    static void fill(void* self, Uint8* stream, int bytes);
    void mix(float* out, int frames);
    Samples samplesFor(const AudioClip& clip, float pitch);
    int channelOf(int handle) const;

    // Clips are known by name and length; pitch in hundredths, so the cache stays small.
    using Key = std::tuple<std::string, std::size_t, int>;
    std::map<Key, Samples> cache_;         // main thread only
    std::array<Voice, kChannels> voices_;  // shared with the audio thread, under the device lock
    SDL_AudioDeviceID device_ = 0;
    int outChannels_ = 2;
    int nextHandle_ = 1;
    bool ownsAudioSubsystem_ = false;
};

}  // namespace engine
