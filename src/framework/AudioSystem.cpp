#include "framework/AudioSystem.h"

#include <algorithm>

#include "engine/World.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/SoundBank.h"
#include "engine/ui/Widgets.h"
#include "platform/Haptics.h"

sfxCtrl::sfxCtrl(const engine::AudioClip* clip, float v, float p)
    : Node("sfxCtrl"), sfx(clip), volume(v), pitch(p) {}

void sfxCtrl::onStart() {
    if (!sfx) {
        AudioSystem::RemoveEffect(this);
        destroy();
        return;
    }
    if (world()->audio) AS = world()->audio->play(*sfx, volume, pitch);
    totalTime = 2 * sfx->length();
}

void sfxCtrl::onUpdate() {
    if (isPause) return;
    curTime += world()->time.deltaTime;
    if (curTime >= totalTime) {
        AudioSystem::RemoveEffect(this);
        destroy();
    }
}

void sfxCtrl::PauseSfx() {
    if (isPause) return;
    isPause = true;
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

void AudioSystem::Init() {
    AudioSystem& a = instance();
    a.allMusic.clear();
    for (const std::string& name : engine::SoundBank::names())
        if (const engine::AudioClip* clip = engine::SoundBank::shared().find(name))
            a.allMusic[name] = clip;
    engine::World* w = engine::World::current();
    if (!a.sfxGo) a.sfxGo = w->root().add<engine::Group>("sfx");
    a.sfxGo->setLocalPosition({0, 0, 0});
    a.sfxs.clear();
}

void AudioSystem::playEffect(const std::string& sound, float volume, float pitch) {
    if (instance().isMute()) return;
    AudioSystem& a = instance();
    if (!a.sfxGo) Init();
    auto it = a.allMusic.find(sound);
    const engine::AudioClip* clip = it == a.allMusic.end() ? nullptr : it->second;
    auto* s = a.sfxGo->add<sfxCtrl>(clip, volume, pitch);
    a.sfxs.push_back(s);
    if (clip) engine::World::current()->soundsPlayed.push_back(sound);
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
    button->pressListeners.push_back([button, playSound, vibrate] {
        if (!button->effectivelyInteractable()) return;
        if (playSound) AudioSystem::playEffect("Button2");
        if (vibrate && AudioSystem::instance().isVibrate()) platform::Haptics::lightImpact();
    });
}
