/*
 * Plays named sounds through short-lived nodes, with the state kept per world. Init files the
 * bank's sounds by name; playEffect looks one up, adds a sfxCtrl under sfxGo and lists it in sfxs,
 * which pausing and resuming walk. The node starts its own clip, and takes itself off that list
 * before it destroys itself, so the list keeps no pointer to it.
 */
#include "framework/AudioSystem.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/SoundBank.h"
#include "engine/ui/Widgets.h"
#include "platform/Haptics.h"

sfxCtrl::sfxCtrl(const engine::Sound* clip, float v, float p)
    : Node("sfxCtrl"), sfx(clip), volume(v), pitch(p) {}

void sfxCtrl::onStart() {
    if (!sfx) {
        AudioSystem::RemoveEffect(this);
        destroy();
        return;
    }
    // The sound's length is known from its recipe, made or not.
    totalTime = 2 * sfx->length();
    tryStart();
}

// Returns true once the matter is settled, either started or given up. The clip is tested before
// the deadline, so one that turns up on the last try is still played. Without an audio device AS
// stays -1.
bool sfxCtrl::tryStart() {
    if (!waiting_) return true;
    if (const engine::AudioClip* clip = sfx->clip()) {
        if (world()->audio) AS = world()->audio->play(*clip, volume, pitch);
        waiting_ = false;
    } else if (waited_ >= kLateness) {
        waiting_ = false;  // too late to be heard with what asked for it
    }
    return !waiting_;
}

void sfxCtrl::onUpdate() {
    if (isPause) return;
    if (waiting_) {
        // Waiting counts real time while the lifetime below counts game time, so a stopped game
        // clock holds the node but not the deadline. A pause through isPause stops both.
        waited_ += world()->time.unscaledDeltaTime;
        tryStart();
    }
    curTime += world()->time.deltaTime;
    if (curTime >= totalTime) {
        AudioSystem::RemoveEffect(this);
        destroy();
    }
}

void sfxCtrl::PauseSfx() {
    if (isPause) return;
    isPause = true;
    // A sound still waiting has no handle yet; the flag alone holds it back.
    if (world()->audio && AS >= 0) world()->audio->pause(AS);
}

void sfxCtrl::ResumeSfx() {
    if (!isPause) return;
    isPause = false;
    if (world()->audio && AS >= 0) world()->audio->resume(AS);
}

AudioSystem& AudioSystem::instance() {
    return engine::World::require().services.get<AudioSystem>();
}

void AudioSystem::Init(engine::SoundBank& bank) {
    AudioSystem& a = instance();
    a.allMusic.clear();
    // The table keeps pointers to the bank's sounds, so the bank must outlive their use here. Of
    // two sounds with one name the later wins.
    for (const engine::Sound* sound : bank.sounds()) a.allMusic[sound->name()] = sound;
    engine::World* w = engine::World::current();
    if (!a.sfxGo) a.sfxGo = w->root().add<engine::Group>("sfx");
    a.sfxGo->setLocalPosition({0, 0, 0});
    a.sfxs.clear();
}

void AudioSystem::Init() {
    Init(engine::SoundBank::shared());
}

void AudioSystem::playEffect(const std::string& sound, float volume, float pitch) {
    // Checked first, so a muted call adds no node and records nothing in soundsPlayed.
    if (instance().isMute()) return;
    AudioSystem& a = instance();
    if (!a.sfxGo) Init();
    auto it = a.allMusic.find(sound);
    const engine::Sound* clip = it == a.allMusic.end() ? nullptr : it->second;
    // An unknown name still gets a node, with a null clip; onStart removes it again.
    auto* s = a.sfxGo->add<sfxCtrl>(clip, volume, pitch);
    a.sfxs.push_back(s);
    if (clip)
        engine::World::current()->soundsPlayed.push_back(sound);
    else
        engine::logLine("No sound named \"" + sound + "\"");
}

void AudioSystem::PlayOneShotEffect(const std::string& sound) {
    if (instance().isMute()) return;
    playEffect(sound, 1, 1);
}

void AudioSystem::PauseSound() {
    if (instance().isMute()) return;
    for (sfxCtrl* s : instance().sfxs) s->PauseSfx();
}

void AudioSystem::ResumeSound() {
    if (instance().isMute()) return;
    for (sfxCtrl* s : instance().sfxs) s->ResumeSfx();
}

void AudioSystem::RemoveEffect(engine::Node* object) {
    auto& v = instance().sfxs;
    v.erase(std::remove(v.begin(), v.end(), object), v.end());
}

void ButtonTapSound::Attach(engine::Button* button, bool playSound, bool vibrate) {
    if (!button) return;
    // Runs on press, not on click. The listener lives in the button it points to, and asks for
    // interactability and settings at each press, so later changes count.
    button->pressListeners.push_back([button, playSound, vibrate] {
        if (!button->effectivelyInteractable()) return;
        if (playSound) AudioSystem::playEffect("Button2");
        if (vibrate && AudioSystem::instance().isVibrate()) platform::Haptics::lightImpact();
    });
}
