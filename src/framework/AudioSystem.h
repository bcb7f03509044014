#pragma once
// Named sound effects. Each sound is a short-lived scene object under "sfx" that plays its clip
// once and goes away after twice the clip's length of game time. The clips come from a sound
// bank that makes them lazily: a sound whose clip is not made yet still lives its full length
// (headless worlds record it and never make a clip), and is heard only if the clip turns up
// within a moment of being asked for.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"

namespace engine {
class Button;
class Sound;
class SoundBank;
}  // namespace engine

/// One playing sound.
class sfxCtrl : public engine::Node {
  public:
    /// How long a sound waits for a clip that is still being made before it gives up (s).
    static constexpr float kLateness = 0.1f;

    sfxCtrl(const engine::Sound* clip, float volume, float pitch);
    const engine::Sound* sfx;
    int AS = -1;  ///< the device's handle of this sound
    float volume, pitch;
    float totalTime = 0, curTime = 0;
    bool isPause = false;
    void PauseSfx();
    void ResumeSfx();
    void onStart() override;
    void onUpdate() override;

  private:
    /// Start the clip on the device once it is made; false while still waiting for it.
    bool tryStart();
    float waited_ = 0;  ///< real seconds spent waiting for the clip
    bool waiting_ = true;
};

class AudioSystem {
  public:
    /// File every sound of `bank` in `allMusic`, make the "sfx" object. Called once at
    /// start-up, after the game registered its sounds with the bank.
    static void Init(engine::SoundBank& bank);
    /// The same with the process's shared bank.
    static void Init();
    /// Play one sound unless the player muted sound. A name with no sound plays nothing and
    /// logs a line.
    static void playEffect(const std::string& sound, float volume = 1.f, float pitch = 1.f);
    static void PlayOneShotEffect(const std::string& sound);
    static void PauseSound();
    static void ResumeSound();
    static void RemoveEffect(engine::Node* object);

    /// The audio system of the current world (made on first use).
    static AudioSystem& instance();

    /// The player's sound and vibration settings, as the profile store answers them (the
    /// game plugs them in; until then sound plays and haptics tap).
    std::function<bool()> isMute = [] { return false; };
    std::function<bool()> isVibrate = [] { return true; };

    std::unordered_map<std::string, const engine::Sound*> allMusic;
    engine::Node* sfxGo = nullptr;
    std::vector<sfxCtrl*> sfxs;
};

/// Gives a button a click sound and a haptic tap.
class ButtonTapSound {
  public:
    /// Attach to `button`: registers a press listener on it.
    static void Attach(engine::Button* button, bool playSound = true, bool vibrate = true);
};
