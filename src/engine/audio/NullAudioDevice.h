#pragma once
// The headless device: plays nothing and remembers what it was asked to play.
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class NullAudioDevice : public AudioDevice {
  public:
    /// Records the clip's name and returns a fresh handle; an empty clip is not a sound
    /// and gives -1.
    int play(const AudioClip& clip, float volume = 1.0f, float pitch = 1.0f) override;
    void pause(int) override {}
    void resume(int) override {}
    void stop(int) override {}
    void pauseAll() override {}
    void resumeAll() override {}
    /// Nothing is ever audible here.
    bool isPlaying(int) const override { return false; }

    /// The names of the clips played since the last call, oldest first; clears the list.
    std::vector<std::string> takePlayed();

  private:
    std::vector<std::string> played_;
    int nextHandle_ = 1;
};

}  // namespace engine
