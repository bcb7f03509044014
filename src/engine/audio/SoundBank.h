#pragma once
// Every sound effect of the game, synthesised from a recipe; the game ships no audio files.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class SoundBank {
  public:
    /// Every sound name the game plays, in a fixed order.
    static const std::vector<std::string>& names();

    /// A fresh copy of the named clip; an empty clip (still carrying the name) when unknown.
    static AudioClip synthesize(const std::string& name);

    /// Write a clip as a mono 16-bit WAV file, for inspecting sounds. False (and one log
    /// line) when the file cannot be written.
    static bool writeWav(const AudioClip& clip, const std::string& path);

    /// One bank for the whole process: clips never change, so worlds can share them.
    static SoundBank& shared();

    /// The named clip, synthesised on first use and kept; nullptr when unknown. Safe to call
    /// from several threads; the pointer stays valid as long as the bank.
    const AudioClip* find(const std::string& name);

  private:
    std::mutex mutex_;
    std::map<std::string, AudioClip> cache_;  // a map keeps clip addresses stable
};

}  // namespace engine
