#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"

namespace engine {
namespace {

/// A short clip of quiet noise under `name`; an empty name gives an empty clip.
AudioClip clipNamed(const std::string& name) {
    AudioClip clip;
    clip.name = name;
    if (!name.empty()) clip.samples.assign(AudioClip::kSampleRate / 10, 0.01f);
    return clip;
}

TEST(NullAudioDevice, RecordsWhatWasPlayedInOrder) {
    NullAudioDevice device;
    const int a = device.play(clipNamed("Shoot"));
    const int b = device.play(clipNamed("Put"), 0.5f, 1.5f);
    device.play(clipNamed("match_2"));
    EXPECT_GE(a, 0);
    EXPECT_NE(a, b);
    AudioClip empty = clipNamed("");
    empty.name = "not a sound";
    EXPECT_EQ(device.play(empty), -1);
    EXPECT_EQ(device.takePlayed(), (std::vector<std::string>{"Shoot", "Put", "match_2"}));
    EXPECT_TRUE(device.takePlayed().empty());
}

/// A clip that cannot end by itself while a test looks at it.
AudioClip longSilence() {
    AudioClip clip;
    clip.name = "silence";
    clip.samples.assign(AudioClip::kSampleRate * 30, 0.0f);
    return clip;
}

TEST(SdlAudioDevice, PlaysPausesAndStopsByHandle) {
    // The dummy driver runs the device's mixing without any sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudioDevice device;
    ASSERT_TRUE(device.isOpen());
    const AudioClip clip = longSilence();
    const int first = device.play(clip);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(device.isPlaying(first));
    device.pause(first);
    EXPECT_TRUE(device.isPlaying(first));
    device.resume(first);
    device.stop(first);
    EXPECT_FALSE(device.isPlaying(first));

    // The freed channel is reused, but the old handle must not reach the new sound.
    const int second = device.play(clip, 0.5f, 2.0f);
    ASSERT_GE(second, 0);
    EXPECT_NE(second, first);
    device.stop(first);
    EXPECT_TRUE(device.isPlaying(second));
    EXPECT_FALSE(device.isPlaying(-1));
}

TEST(SdlAudioDevice, DropsSoundsWhenEveryChannelIsBusy) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudioDevice device;
    ASSERT_TRUE(device.isOpen());
    const AudioClip clip = longSilence();
    std::vector<int> handles;
    for (int i = 0; i < SdlAudioDevice::kChannels; ++i) handles.push_back(device.play(clip));
    EXPECT_EQ(std::count(handles.begin(), handles.end(), -1), 0);
    EXPECT_EQ(device.play(clip), -1);
    device.pauseAll();
    for (int h : handles) EXPECT_TRUE(device.isPlaying(h));
    device.resumeAll();
}

TEST(SdlAudioDevice, MixesSoundsAtTheirVolumeIntoEveryChannel) {
    // The disk driver writes what would reach the speakers into a file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zorbly-mix-" + std::to_string(::getpid()) + ".raw"))
                                 .string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    {
        SdlAudioDevice device;
        ASSERT_TRUE(device.isOpen());
        AudioClip a = clipNamed("a"), b = clipNamed("b");
        a.samples.assign(8000, 0.25f);
        b.samples.assign(1000, 0.5f);
        // The audio thread runs as fast as it can: hold the first sound while the second
        // joins, so the two surely overlap however slow this thread is.
        const int ha = device.play(a, 0.5f);
        device.pauseAll();
        const int hb = device.play(b, 0.5f);
        device.resumeAll();
        for (int i = 0; i < 400 && (device.isPlaying(ha) || device.isPlaying(hb)); ++i)
            SDL_Delay(5);
        EXPECT_FALSE(device.isPlaying(ha));
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<float> out;
    for (float x; in.read(reinterpret_cast<char*>(&x), sizeof x);) out.push_back(x);
    std::remove(path.c_str());
    // Stereo frames at three levels: the first alone, the second alone, both together.
    const auto count = [&](float level) {
        return static_cast<std::size_t>(std::count_if(
            out.begin(), out.end(), [level](float x) { return std::abs(x - level) < 1e-6f; }));
    };
    const std::size_t both = count(0.375f), firstAlone = count(0.125f), secondAlone = count(0.25f);
    EXPECT_GT(both, 0u);
    EXPECT_EQ(both + firstAlone, 2u * 8000);
    EXPECT_EQ(both + secondAlone, 2u * 1000);
    EXPECT_EQ(count(0.0f), out.size() - both - firstAlone - secondAlone);
}

TEST(SdlAudioDevice, WithoutADeviceItLogsOnceAndStaysSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    SdlAudioDevice device;
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(log.lines().size(), 1u);
    const int handle = device.play(clipNamed("Button2"));
    EXPECT_EQ(handle, -1);
    device.pauseAll();
    device.stop(handle);
    EXPECT_FALSE(device.isPlaying(handle));
    EXPECT_EQ(log.lines().size(), 1u);
}

// A missing sound card makes the sound system itself write a screenful to standard error;
// the player's log gets one line.
TEST(SdlAudioDevice, TheSoundSystemsNoiseIsOneLogLine) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "zorbly-no-such-device", 1);
    const auto file =
        std::filesystem::temp_directory_path() / ("zorbly-stderr-" + std::to_string(::getpid()));
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* sink = std::fopen(file.c_str(), "w");
    ASSERT_NE(sink, nullptr);
    dup2(fileno(sink), 2);
    std::vector<std::string> lines;
    {
        LogCapture log;
        SdlAudioDevice device;
        EXPECT_FALSE(device.isOpen());
        lines = log.lines();
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(sink);
    unsetenv("AUDIODEV");
    unsetenv("SDL_AUDIODRIVER");
    std::ifstream in(file);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(file);
    EXPECT_EQ(written, "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("No audio device, playing silently"), std::string::npos);
}

}  // namespace
}  // namespace engine
