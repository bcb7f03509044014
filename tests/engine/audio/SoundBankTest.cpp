#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/Log.h"
#include "engine/audio/SoundBank.h"

namespace engine {
namespace {

/// Fundamental of a steady stretch of the clip, by normalised autocorrelation. The first
/// lag close to the best one wins, so a period twice too long is not taken for the tone.
float fundamental(const AudioClip& clip, float from = 0.02f, float span = 0.1f) {
    const auto start = static_cast<std::size_t>(from * clip.sampleRate);
    const auto n = static_cast<std::size_t>(span * clip.sampleRate);
    const int minLag = clip.sampleRate / 2000, maxLag = clip.sampleRate / 80;
    if (start + n + maxLag > clip.samples.size()) return 0.0f;
    const float* x = clip.samples.data() + start;
    std::vector<double> r(maxLag + 1, 0.0);
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            xy += x[i] * x[i + lag];
            xx += x[i] * x[i];
            yy += x[i + lag] * x[i + lag];
        }
        r[lag] = xy / std::sqrt(xx * yy + 1e-12);
    }
    const double best = *std::max_element(r.begin() + minLag, r.end());
    for (int lag = minLag + 1; lag < maxLag; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double shift = 0.5 * (a - c) / (a - 2 * b + c + 1e-12);
            return static_cast<float>(clip.sampleRate / (lag + shift));
        }
    }
    return 0.0f;
}

float peak(const AudioClip& clip) {
    float p = 0.0f;
    for (float s : clip.samples) p = std::max(p, std::abs(s));
    return p;
}

TEST(SoundBank, CarriesEverySoundTheGamePlays) {
    std::vector<std::string> expected = {"Achievement 2",
                                         "AdBreak",
                                         "Big Bonus",
                                         "Booster_Choosed",
                                         "Button2",
                                         "ButtonGameOver",
                                         "BuyDiamond",
                                         "ClockEnd",
                                         "ConfettiCannons",
                                         "Diamond2",
                                         "Diamond_Appear",
                                         "Ding1",
                                         "Disappear",
                                         "DisappearINF",
                                         "Double",
                                         "Hammer",
                                         "Merge_Diamond",
                                         "Mystery",
                                         "Notification Sound 12",
                                         "PopUpDouble",
                                         "Put",
                                         "Score",
                                         "Select",
                                         "Shine",
                                         "Shoot",
                                         "Sound -003",
                                         "Sound -004",
                                         "Sound -009",
                                         "Spanner",
                                         "Successful",
                                         "TapToPlay",
                                         "_match_1",
                                         "_match_2",
                                         "_match_3",
                                         "areablaster",
                                         "match_1",
                                         "match_2",
                                         "match_3",
                                         "match_4",
                                         "match_5",
                                         "match_6",
                                         "warning2"};
    std::vector<std::string> names = SoundBank::names();
    std::sort(expected.begin(), expected.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
}

class EverySound : public testing::TestWithParam<std::string> {};

TEST_P(EverySound, IsShortCleanAndRepeatable) {
    const AudioClip clip = SoundBank::synthesize(GetParam());
    EXPECT_EQ(clip.name, GetParam());
    EXPECT_EQ(clip.sampleRate, 44100);
    ASSERT_FALSE(clip.empty());
    EXPECT_GE(clip.length(), 0.04f);
    EXPECT_LE(clip.length(), 2.0f);
    EXPECT_TRUE(std::all_of(clip.samples.begin(), clip.samples.end(),
                            [](float s) { return std::isfinite(s); }));
    EXPECT_LE(peak(clip), 0.95f);
    EXPECT_GE(peak(clip), 0.4f) << "too quiet to hear next to the others";
    // Starting or stopping away from zero is heard as a click.
    EXPECT_LT(std::abs(clip.samples.front()), 0.01f);
    EXPECT_LT(std::abs(clip.samples.back()), 0.01f);
    EXPECT_EQ(SoundBank::synthesize(GetParam()).samples, clip.samples);
}

INSTANTIATE_TEST_SUITE_P(SoundBank, EverySound, testing::ValuesIn(SoundBank::names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string id = info.param;
                             for (char& c : id) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return id;
                         });

TEST(SoundBank, NoTwoSoundsAreTheSame) {
    std::vector<AudioClip> clips;
    for (const std::string& name : SoundBank::names()) clips.push_back(SoundBank::synthesize(name));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        for (std::size_t j = i + 1; j < clips.size(); ++j) {
            EXPECT_NE(clips[i].samples, clips[j].samples)
                << clips[i].name << " = " << clips[j].name;
        }
    }
}

TEST(SoundBank, MergeChainClimbsOneScaleStepPerLink) {
    float previous = 0.0f;
    for (int link = 1; link <= 6; ++link) {
        const std::string name = "match_" + std::to_string(link);
        const float f = fundamental(SoundBank::synthesize(name));
        ASSERT_GT(f, 0.0f) << name;
        if (previous > 0.0f) {
            // A half or whole tone: more than 4 % and less than 14 % higher.
            EXPECT_GT(f / previous, 1.04f) << name;
            EXPECT_LT(f / previous, 1.14f) << name;
        }
        previous = f;
    }
}

TEST(SoundBank, PitchedUpClipIsShorterAndHigher) {
    const AudioClip clip = SoundBank::synthesize("match_1");
    const AudioClip up = resampled(clip, 2.0f);
    EXPECT_NEAR(up.length(), clip.length() / 2, 0.001f);
    EXPECT_NEAR(fundamental(up, 0.01f, 0.05f) / fundamental(clip, 0.02f, 0.1f), 2.0f, 0.06f);
}

TEST(SoundBank, UnknownNameGivesNothing) {
    EXPECT_TRUE(SoundBank::synthesize("no such sound").empty());
    SoundBank bank;
    EXPECT_EQ(bank.find("no such sound"), nullptr);
}

TEST(SoundBank, FindSynthesisesOnceForAllThreads) {
    SoundBank bank;
    std::vector<const AudioClip*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] { seen[i] = bank.find("Big Bonus"); });
    }
    for (std::thread& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    for (const AudioClip* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(bank.find("Big Bonus"), seen[0]);
    EXPECT_EQ(seen[0]->samples, SoundBank::synthesize("Big Bonus").samples);
}

TEST(SoundBank, WavFileReadsBackAsTheSameSamples) {
    const AudioClip clip = SoundBank::synthesize("Score");
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zorbly-score-" + std::to_string(::getpid()) + ".wav"))
                                 .string();
    ASSERT_TRUE(SoundBank::writeWav(clip, path));
    SDL_AudioSpec wav;
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    ASSERT_NE(SDL_LoadWAV(path.c_str(), &wav, &buffer, &bytes), nullptr) << SDL_GetError();
    EXPECT_EQ(wav.freq, 44100);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.format, AUDIO_S16LSB);
    const std::vector<std::int16_t> pcm = toPcm16(clip);
    ASSERT_EQ(bytes, pcm.size() * 2);
    EXPECT_EQ(std::memcmp(buffer, pcm.data(), bytes), 0);
    SDL_FreeWAV(buffer);
    std::remove(path.c_str());
}

TEST(SoundBank, WavToAMissingFolderFailsWithALogLine) {
    LogCapture log;
    EXPECT_FALSE(SoundBank::writeWav(SoundBank::synthesize("Put"), "/nonexistent-dir/put.wav"));
    EXPECT_TRUE(log.contains("/nonexistent-dir/put.wav"));
}

}  // namespace
}  // namespace engine
