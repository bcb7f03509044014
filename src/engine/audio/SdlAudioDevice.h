#pragma once
// Sound through SDL_mixer. One per process, since the mixer itself is process-wide. If no
// audio device can be opened the game carries on in silence.
#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/AudioDevice.h"

struct Mix_Chunk;

namespace engine {

class SdlAudioDevice : public AudioDevice {
  public:
    static constexpr int kChannels = 32;

    /// Opens the audio subsystem (only that, never video) and the mixer.
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    /// False when opening failed and every call does nothing.
    bool isOpen() const { return open_; }

    int play(const AudioClip& clip, float volume = 1.0f, float pitch = 1.0f) override;
    void pause(int handle) override;
    void resume(int handle) override;
    void stop(int handle) override;
    void pauseAll() override;
    void resumeAll() override;
    bool isPlaying(int handle) const override;

  private:
    Mix_Chunk* chunkFor(const AudioClip& clip, float pitch);
    int channelOf(int handle) const;

    // Clips are known by name and length; pitch in hundredths, so the cache stays small.
    using Key = std::tuple<std::string, std::size_t, int>;
    std::map<Key, Mix_Chunk*> chunks_;
    std::vector<int> channelHandle_;  // the handle last started on each channel
    int nextHandle_ = 1;
    bool open_ = false;
    bool ownsAudioSubsystem_ = false;
};

}  // namespace engine
