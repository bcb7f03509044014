#pragma once
// Where sound effects go: the speakers through SDL, or nowhere (headless runs record them).
#include "engine/audio/AudioClip.h"

namespace engine {

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    /// Start the clip once. `volume` is 0..1; `pitch` speeds the clip up (2 is an octave up,
    /// and half as long). Returns a handle, or -1 when nothing could be started.
    virtual int play(const AudioClip& clip, float volume = 1.0f, float pitch = 1.0f) = 0;
    virtual void pause(int handle) = 0;
    virtual void resume(int handle) = 0;
    virtual void stop(int handle) = 0;
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
    /// True until the sound has finished or was stopped; a paused sound still counts.
    /// Handles are never reused, so an old handle never reaches a newer sound.
    virtual bool isPlaying(int handle) const = 0;
};

}  // namespace engine
