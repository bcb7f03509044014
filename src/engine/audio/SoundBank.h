#pragma once
// Named sound effects made from recipes. A bank knows every sound's name and length from its
// recipe alone; the samples are made only when someone asks for them, so a world that plays
// nothing aloud never pays for them.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"

namespace engine {

/// How to make one sound: its layers mixed, the mix scaled so its peak is `level`.
struct SoundRecipe {
    std::string name;
    std::vector<synth::Layer> layers;
    float level = 0.8f;
};

/// One sound of a bank. Name and length are there at once; the clip once it has been made.
class Sound {
  public:
    explicit Sound(SoundRecipe recipe);
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    const std::string& name() const { return recipe_.name; }
    const SoundRecipe& recipe() const { return recipe_; }
    /// Length of the clip in seconds, the same as the made clip's.
    float length() const { return length_; }
    std::size_t sampleCount() const { return samples_; }
    /// The clip when it has been made, else nullptr. Never waits; any thread.
    const AudioClip* clip() const {
        return ready_.load(std::memory_order_acquire) ? &clip_ : nullptr;
    }

  private:
    friend class SoundBank;
    SoundRecipe recipe_;
    std::size_t samples_;
    float length_;
    std::mutex making_;  // one thread makes the clip; the others wait for it
    std::atomic<bool> ready_{false};
    AudioClip clip_;
};

class SoundBank {
  public:
    SoundBank() = default;
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    /// Register a recipe. A name already registered keeps its first recipe (false).
    bool add(SoundRecipe recipe);
    /// Every sound, in the order they were added. The pointers live as long as the bank.
    std::vector<const Sound*> sounds() const;
    std::vector<std::string> names() const;
    /// The named sound, or nullptr when no recipe has that name.
    const Sound* sound(const std::string& name) const;

    /// The named clip, made now on the calling thread unless it already was; nullptr when
    /// unknown. Safe from several threads: each clip is made once.
    const AudioClip* find(const std::string& name);
    /// Make every clip not made yet, in order; stops early once `stop` turns true.
    void makeAll(const std::atomic<bool>* stop = nullptr);

    /// A hash of every recipe, their order, the sample rate and the generators' version:
    /// clips kept from other recipes or an older synthesiser never match it.
    std::uint64_t recipesHash() const;

    /// Keep every clip in `file` (made first where needed), written to a temporary file that
    /// is then renamed, so no reader ever sees half a file. False with a log line on failure.
    bool writeCache(const std::filesystem::path& file);
    /// Take the clips from `file` when it was written from these very recipes. False when it
    /// is missing or from other recipes, and also with a log line when it is damaged;
    /// nothing is taken from a file that fails any check.
    bool readCache(const std::filesystem::path& file);

    /// A clip made from `recipe` at the standard rate; deterministic.
    static AudioClip synthesize(const SoundRecipe& recipe);
    /// Write a clip as a mono 16-bit WAV file, for inspecting sounds. False (and one log
    /// line) when the file cannot be written.
    static bool writeWav(const AudioClip& clip, const std::string& path);

    /// The process's bank: recipes never change, so every world can share one.
    static SoundBank& shared();

  private:
    Sound* entry(const std::string& name) const;
    std::vector<Sound*> entries() const;
    static const AudioClip& make(Sound& sound);

    mutable std::mutex mutex_;  // guards the registry, not the clips
    std::map<std::string, std::unique_ptr<Sound>> byName_;
    std::vector<Sound*> order_;
};

}  // namespace engine
