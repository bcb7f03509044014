// The object pool and the sound player as the rest of the game relies on them.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Effects.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SoundBank.h"
#include "engine/ui/Widgets.h"
#include "framework/AudioSystem.h"
#include "framework/Despawner.h"
#include "framework/GPoolManager.h"
#include "platform/Haptics.h"
#include "platform/MemorySettingsStore.h"
#include "platform/SettingsStore.h"

namespace {

// Gives each test its own world, settings held in memory and a bank of three short sounds whose
// clips are not made. The lengths matter to the tests below, because a playing sound is kept for
// twice its length.
class PoolWorld : public ::testing::Test {
  protected:
    PoolWorld() : scope_(world_) {
        // A new store for each test keeps a value such as vibrate from leaking into the next one.
        platform::useSettings(std::make_shared<platform::MemorySettingsStore>());
        using enum engine::synth::Gen;
        bank_.add({"Shoot", {{.gen = Noise, .dur = 0.24, .f0 = 800, .f1 = 6000}}});
        bank_.add({"Put", {{.gen = Tone, .dur = 0.16, .f0 = 220, .f1 = 80}}});
        bank_.add({"Button2", {{.gen = Tone, .dur = 0.05, .f0 = 1900}}});
    }
    // Advances the world in steps of 1/60 s, so 30 frames are half a second of game time at normal
    // time scale.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world_.step(1.f / 60);
    }
    // Must be declared before scope_, which is built from it; members are destroyed in reverse, so
    // the scope ends while the world still exists.
    engine::World world_;
    engine::World::Scope scope_;
    engine::SoundBank bank_;
};

// Spawning and looking up go by the prefab's address, so the tests share this one object.
const engine::Prefab kThing{"Thing", [] { return std::make_unique<engine::Node>(); }};

TEST_F(PoolWorld, FirstSpawnMakesThePoolAndADespawnedCopyComesBackAtTopLevel) {
    engine::Node* a = GPoolManager::Spawn(&kThing);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GPoolManager::instance().m_Pools.size(), 1u);
    // Moves the copy away from where it was spawned, if the canvas has a parent, so that finding
    // it under the root later proves that Spawn put it back there.
    a->setParent(world_.canvas().parent() ? &world_.canvas() : nullptr);
    GPoolManager::Despawn(a);
    EXPECT_FALSE(a->activeSelf());
    // A parked copy hangs under the pool manager, which is itself a node.
    EXPECT_EQ(a->parent(), &GPoolManager::instance());
    engine::Node* b = GPoolManager::Spawn(&kThing);
    EXPECT_EQ(b, a);  // the parked copy, not a new one
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_EQ(b->parent(), &world_.root());
    EXPECT_EQ(GPoolManager::instance().m_Pools.size(), 1u);
}

TEST_F(PoolWorld, ErrorsAreLoggedAndNothingChanges) {
    engine::LogCapture log;
    EXPECT_EQ(GPoolManager::Spawn(nullptr), nullptr);
    GPoolManager::Despawn(nullptr);
    engine::Node* a = GPoolManager::Spawn(&kThing);
    GPoolManager::Despawn(a);
    GPoolManager::Despawn(a);  // twice
    const engine::Prefab other{"Other", [] { return std::make_unique<engine::Node>(); }};
    // Nothing was ever spawned from this prefab, which accounts for the second "Unknown Despawn
    // Object"; the first comes from the repeated Despawn above.
    GPoolManager::DespawnAll(&other);
    auto lines = log.lines();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Error Unable Spawn null Object", "Error Unable Despawn null Object",
                         "Unknown Despawn Object", "Unknown Despawn Object"}));
}

TEST_F(PoolWorld, DespawnEverythingParksEveryCopy) {
    engine::Node* a = GPoolManager::Spawn(&kThing);
    engine::Node* b = GPoolManager::Spawn(&kThing);
    EXPECT_NE(a, b);
    GPoolManager::DespawnEverything();
    EXPECT_TRUE(GPoolManager::SpawnedOf(&kThing).empty());
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
}

TEST_F(PoolWorld, DespawnerGivesAnEffectBackWhenItsParticlesDied) {
    // Static, so the prefab's address stays valid while the fixture is torn down after the test
    // body.
    static const engine::Prefab fx{"Sparks", [] {
                                       auto e = std::make_unique<engine::ParticleEmitter>();
                                       e->lifetime = 0.2f;
                                       e->add<Despawner>();
                                       return e;
                                   }};
    auto* e = GPoolManager::Spawn<engine::ParticleEmitter>(&fx);
    e->Emit(5);
    // Two frames are about 0.03 s, well inside the particles' 0.2 s. With the next 20 it is about
    // 0.37 s, so they have died and the Despawner has acted.
    frames(2);
    EXPECT_TRUE(e->activeSelf());
    frames(20);
    EXPECT_FALSE(e->activeSelf());
    EXPECT_TRUE(GPoolManager::SpawnedOf(&fx).empty());
}

TEST_F(PoolWorld, MuteStopsNewSoundsAndPlayingOnesFinish) {
    AudioSystem::Init(bank_);
    AudioSystem::playEffect("Shoot");
    // The name is recorded at the call itself, before any frame has run.
    EXPECT_EQ(world_.soundsPlayed, std::vector<std::string>{"Shoot"});
    frames(1);
    ASSERT_EQ(AudioSystem::instance().sfxs.size(), 1u);
    // Muting is checked when a sound is requested: Put is neither recorded nor added, while Shoot
    // runs on.
    AudioSystem::instance().isMute = [] { return true; };  // the player's setting
    AudioSystem::playEffect("Put");
    EXPECT_EQ(world_.soundsPlayed.size(), 1u);
    EXPECT_EQ(AudioSystem::instance().sfxs.size(), 1u);  // still playing
    // Two seconds, far beyond the 0.48 s that Shoot is kept.
    frames(120);
    EXPECT_TRUE(AudioSystem::instance().sfxs.empty());  // gone after twice its length
}

TEST_F(PoolWorld, SoundsWaitWhileTheClockStandsStill) {
    AudioSystem::Init(bank_);
    AudioSystem::playEffect("Button2");
    engine::LogCapture log;
    AudioSystem::playEffect("no such sound");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"No sound named \"no such sound\""});
    frames(1);
    EXPECT_EQ(AudioSystem::instance().sfxs.size(), 1u);  // the unknown name made nothing
    EXPECT_EQ(world_.soundsPlayed, std::vector<std::string>{"Button2"});
    // Button2 is kept for 0.1 s, about six frames. With the clock stopped even 120 frames must not
    // use that up; the 30 after it starts again are plenty.
    world_.time.timeScale = 0;
    frames(120);
    EXPECT_EQ(AudioSystem::instance().sfxs.size(), 1u);
    world_.time.timeScale = 1;
    frames(30);
    EXPECT_TRUE(AudioSystem::instance().sfxs.empty());
}

TEST_F(PoolWorld, UnmadeClipsAreRecordedAndLastTheirLengthWithoutBeingMade) {
    engine::NullAudioDevice device;
    world_.audio = &device;
    AudioSystem::Init(bank_);
    AudioSystem::playEffect("Shoot");  // 0.24 s, so the sound lives 0.48 s
    EXPECT_EQ(world_.soundsPlayed, std::vector<std::string>{"Shoot"});
    // 27 frames are 0.45 s, just short of 0.48 s; three more make 0.50 s, just past it.
    frames(27);
    EXPECT_EQ(AudioSystem::instance().sfxs.size(), 1u);
    frames(3);
    EXPECT_TRUE(AudioSystem::instance().sfxs.empty());
    // Playing must not make the clip itself, and without one the device has nothing to play.
    EXPECT_EQ(bank_.sound("Shoot")->clip(), nullptr);
    EXPECT_TRUE(device.takePlayed().empty());
    // The device is a local and dies before the fixture's world, so the world must not keep its
    // address.
    world_.audio = nullptr;
}

TEST_F(PoolWorld, AClipMadeInTimeIsHeardALateOneIsSkipped) {
    engine::NullAudioDevice device;
    world_.audio = &device;
    AudioSystem::Init(bank_);
    struct Case {
        const char* sound;
        int madeAfterFrames;  // sfxCtrl::kLateness is six frames
        bool heard;
    };
    // Shoot gets its clip after three frames, within the six allowed, and Put after nine, which is
    // too late. Put is kept for 0.32 s, about 19 frames, so it is skipped for lateness and not
    // because its time had run out. Button2 has its clip from the start.
    for (Case c : {Case{"Shoot", 3, true}, Case{"Put", 9, false}, Case{"Button2", 0, true}}) {
        if (c.madeAfterFrames == 0) bank_.find(c.sound);
        AudioSystem::playEffect(c.sound);
        frames(c.madeAfterFrames);
        // For Button2 the clip exists already, and find just returns it again.
        bank_.find(c.sound);
        // Gives the waiting sound a chance to notice the new clip and start.
        frames(2);
        // Taking the list also empties it, so Shoot from the first case does not show up in the
        // second.
        EXPECT_EQ(device.takePlayed(),
                  c.heard ? std::vector<std::string>{c.sound} : std::vector<std::string>{})
            << c.sound;
    }
    world_.audio = nullptr;
}

TEST_F(PoolWorld, ButtonTapGivesSoundAndHapticOnlyWhenInteractable) {
    AudioSystem::Init(bank_);
    auto* button = world_.canvas().add<engine::Button>("B");
    // Centred on the canvas, where the taps at 540, 960 land.
    button->place({0.5f, 0.5f}, {0, 0}, {300, 200});
    ButtonTapSound::Attach(button);
    // Vibration is switched on so that a missing haptic can only be due to the button.
    platform::settings().setInt("vibrate", 1);
    struct Case {
        bool interactable;
        size_t sounds;
        int taps;
    };
    for (Case c : {Case{false, 0, 0}, Case{true, 1, 1}}) {
        world_.soundsPlayed.clear();
        // The haptics counter is shared by the whole process, so only its change during this case
        // counts.
        int before = platform::Haptics::count();
        button->interactable = c.interactable;
        // Press and release are queued together, and the single frame below must handle both as
        // one tap.
        world_.input.push(engine::PointerEventType::Down, {540, 960});
        world_.input.push(engine::PointerEventType::Up, {540, 960});
        frames(1);
        EXPECT_EQ(world_.soundsPlayed.size(), c.sounds);
        EXPECT_EQ(platform::Haptics::count() - before, c.taps);
    }
}

}  // namespace
