#pragma once
// Named sound effects. Each sound is a short-lived scene object under "sfx" that plays its clip
// once and goes away after twice the clip's length of game time.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"

namespace engine {
struct AudioClip;
class Button;
}  // namespace engine

/// One playing sound.
class sfxCtrl : public engine::Node {
  public:
    sfxCtrl(const engine::AudioClip* clip, float volume, float pitch);
    const engine::AudioClip* sfx;
    int AS = -1;  ///< the device's handle of this sound
    float volume, pitch;
    float totalTime = 0, curTime = 0;
    bool isPause = false;
    void PauseSfx();
    void ResumeSfx();
    void onStart() override;
    void onUpdate() override;
};

class AudioSystem {
  public:
    /// Load every clip into `allMusic`, make the "sfx" object. Called once at start-up.
    static void Init();
    /// Play one sound unless the player muted sound. A name with no clip plays nothing.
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

    std::unordered_map<std::string, const engine::AudioClip*> allMusic;
    engine::Node* sfxGo = nullptr;
    std::vector<sfxCtrl*> sfxs;
};

/// Gives a button a click sound and a haptic tap.
class ButtonTapSound {
  public:
    /// Attach to `button`: registers a press listener on it.
    static void Attach(engine::Button* button, bool playSound = true, bool vibrate = true);
};
