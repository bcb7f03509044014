/*
 * Holds a sound bank to what its recipes promise: names and lengths are known before a clip
 * exists, and a clip appears through find, a cache file or a SoundPreparer. A fresh
 * SoundBank::synthesize of the same recipe serves as the reference for samples, so the comparisons
 * rest on synthesis giving identical samples on each run. The cache tests write with one bank and
 * read with another, so that loaded samples can come only from the file. Failures are checked
 * twice, by the returned bool and by what LogCapture saw, because a damaged cache must be reported
 * while a stale one stays silent.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/Log.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/SoundPreparer.h"
#include "support/TempWorld.h"

namespace engine {
namespace {

using enum synth::Gen;

/// A few recipes of every generator, short enough to make quickly.
std::vector<SoundRecipe> testRecipes() {
    return {
        {"beep",
         {{.gen = Tone, .dur = 0.12, .f0 = 880, .attack = 0.002, .decay = 0.05, .bright = 0.4}}},
        {"bell",
         {{.gen = Bell, .at = 0.02, .dur = 0.3, .f0 = 660, .decay = 0.1, .ratio = 2}},
         0.6f},
        {"hiss",
         {{.gen = Noise, .dur = 0.2, .f0 = 3000, .f1 = 500, .decay = 0.05, .band = 0.4},
          {.gen = Crackle, .at = 0.1, .dur = 0.25, .f0 = 4000, .density = 60}}},
    };
}

// Takes the recipes by value, so moving them out empties only this copy and the caller's list
// stays usable. The order of adding matters: names() reports it and recipesHash() depends on it.
void fill(SoundBank& bank, std::vector<SoundRecipe> recipes = testRecipes()) {
    for (SoundRecipe& r : recipes) bank.add(std::move(r));
}

std::vector<char> readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::filesystem::path& file, const std::vector<char>& bytes) {
    // The old contents have to go, since the damage cases rewrite one file with shorter data: the
    // half-length case would otherwise keep the good second half.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(SoundBank, KnowsNamesAndLengthsWithoutMakingAnything) {
    SoundBank bank;
    fill(bank);
    EXPECT_EQ(bank.names(), (std::vector<std::string>{"beep", "bell", "hiss"}));
    for (const Sound* s : bank.sounds()) {
        // A null clip here shows that the length below comes from the recipe alone.
        EXPECT_EQ(s->clip(), nullptr) << s->name();
        // The length a headless world uses must be the made clip's, to the sample.
        const AudioClip made = SoundBank::synthesize(s->recipe());
        EXPECT_EQ(s->sampleCount(), made.samples.size()) << s->name();
        EXPECT_EQ(s->length(), made.length()) << s->name();
    }
    EXPECT_EQ(bank.sound("no such sound"), nullptr);
    EXPECT_EQ(bank.find("no such sound"), nullptr);
}

TEST(SoundBank, ANameRegisteredTwiceKeepsItsFirstRecipe) {
    SoundBank bank;
    fill(bank);
    // The rejected recipe lasts 1.5 s against the first one's 0.12 s, so the length check below
    // tells which of the two was kept.
    EXPECT_FALSE(bank.add({"beep", {{.gen = Noise, .dur = 1.5}}}));
    EXPECT_EQ(bank.names().size(), 3u);
    EXPECT_NEAR(bank.sound("beep")->length(), 0.12f, 0.001f);
}

TEST(SoundBank, FindMakesEachClipOnceForAllThreads) {
    SoundBank bank;
    fill(bank);
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own element without a lock.
    std::vector<const AudioClip*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing i while the thread
        // runs.
        threads.emplace_back([&, i] { seen[i] = bank.find("hiss"); });
    }
    // Joining first makes the threads' writes to seen visible to the checks below.
    for (std::thread& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    // Comparing addresses, not samples, shows that the threads share one clip; equal copies would
    // fail.
    for (const AudioClip* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(bank.sound("hiss")->clip(), seen[0]);
    EXPECT_EQ(seen[0]->name, "hiss");
    EXPECT_EQ(seen[0]->samples, SoundBank::synthesize(bank.sound("hiss")->recipe()).samples);
    EXPECT_EQ(bank.sound("beep")->clip(), nullptr);  // the others are left alone
}

TEST(SoundBank, HashFollowsEveryPartOfTheRecipes) {
    SoundBank a, b;
    fill(a);
    fill(b);
    EXPECT_EQ(a.recipesHash(), b.recipesHash());
    // Each of the four lists gets one small change: a level, a field of a second layer, a flag,
    // and the order of two otherwise untouched recipes.
    std::vector<std::vector<SoundRecipe>> changed(4, testRecipes());
    changed[0][1].level = 0.61f;
    changed[1][2].layers[1].density = 61;
    changed[2][0].layers[0].odd = true;
    std::swap(changed[3][0], changed[3][1]);
    for (auto& recipes : changed) {
        SoundBank other;
        fill(other, recipes);
        EXPECT_NE(other.recipesHash(), a.recipesHash());
    }
}

TEST(SoundBank, CacheGivesBackTheVerySamplesAndNeedsTheSameRecipes) {
    testing_support::TempWorld temp;
    const auto file = temp.folder() / "sounds.cache";
    {
        // No clip has been asked for in this bank, yet the file must give back all three, so
        // writing has to cover sounds whose clips are not made yet.
        SoundBank bank;
        fill(bank);
        ASSERT_TRUE(bank.writeCache(file));
    }
    // A finished write leaves nothing under the temporary name beside the cache.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

    SoundBank loaded;
    fill(loaded);
    ASSERT_TRUE(loaded.readCache(file));
    for (const Sound* s : loaded.sounds()) {
        ASSERT_NE(s->clip(), nullptr) << s->name();
        EXPECT_EQ(s->clip()->samples, SoundBank::synthesize(s->recipe()).samples) << s->name();
    }

    // Other recipes: the cache is stale and silently left for a new one.
    auto recipes = testRecipes();
    // Only the beep changes, from 880 to 900. The bell's recipe still matches the file, yet its
    // clip must stay null below: a cache is taken as a whole or not at all.
    recipes[0].layers[0].f0 = 900;
    SoundBank other;
    fill(other, recipes);
    LogCapture log;
    EXPECT_FALSE(other.readCache(file));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(other.sound("bell")->clip(), nullptr);
    // A missing file is also just a false result, not an exception.
    EXPECT_FALSE(other.readCache(temp.folder() / "missing.cache"));
}

TEST(SoundBank, DamagedCacheIsRefusedWholeWithALogLine) {
    testing_support::TempWorld temp;
    const auto file = temp.folder() / "sounds.cache";
    {
        SoundBank bank;
        fill(bank);
        ASSERT_TRUE(bank.writeCache(file));
    }
    const std::vector<char> good = readAll(file);
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    // Each case spoils a good cache in one way, so a reader that skips one kind of check fails
    // under that case's name.
    std::vector<Case> cases;
    cases.push_back({"cut short", {good.begin(), good.begin() + good.size() / 2}});
    cases.push_back({"one sample changed", good});
    // One flipped bit leaves the file's size and its start as they were, so only a check over the
    // contents can notice it.
    cases.back().bytes[good.size() - 100] ^= 0x10;
    cases.push_back({"empty", {}});
    cases.push_back({"other magic", good});
    cases.back().bytes[0] = 'X';
    cases.push_back({"trailing bytes", good});
    // Everything before this byte is still a good cache; the reader must also insist that the file
    // ends where its data ends.
    cases.back().bytes.push_back(0);
    for (const Case& c : cases) {
        writeAll(file, c.bytes);
        SoundBank bank;
        fill(bank);
        LogCapture log;
        EXPECT_FALSE(bank.readCache(file)) << c.what;
        EXPECT_TRUE(log.contains("damaged")) << c.what;
        // Clips read before the damage was found must not stay behind in the bank.
        for (const Sound* s : bank.sounds()) EXPECT_EQ(s->clip(), nullptr) << c.what;
    }
}

TEST(SoundBank, CacheIntoAMissingFolderFailsWithALogLine) {
    SoundBank bank;
    fill(bank);
    LogCapture log;
    EXPECT_FALSE(bank.writeCache("/nonexistent-dir/sounds.cache"));
    EXPECT_TRUE(log.contains("/nonexistent-dir/sounds.cache"));
}

TEST(SoundPreparer, MakesEveryClipKeepsThemAndTakesThemBackNextTime) {
    testing_support::TempWorld temp;
    const auto file = temp.folder() / "sounds.cache";
    SoundBank first;
    fill(first);
    {
        SoundPreparer prep(first, file);
        // Blocks until the work is over, so done() and fromCache() have their final values below.
        // No cache exists yet, hence fromCache() is false.
        prep.wait();
        EXPECT_TRUE(prep.done());
        EXPECT_FALSE(prep.fromCache());
    }
    for (const Sound* s : first.sounds()) EXPECT_NE(s->clip(), nullptr) << s->name();
    // Checked after the preparer is destroyed, because the second half of the test depends on this
    // file.
    ASSERT_TRUE(std::filesystem::exists(file));

    SoundBank second;
    fill(second);
    SoundPreparer prep(second, file);
    prep.wait();
    EXPECT_TRUE(prep.fromCache());
    for (const Sound* s : second.sounds()) {
        ASSERT_NE(s->clip(), nullptr) << s->name();
        // The first bank's clips were synthesized and the second's were loaded, so equality here
        // covers the whole round trip.
        EXPECT_EQ(s->clip()->samples, first.sound(s->name())->clip()->samples);
    }
}

TEST(SoundPreparer, LeavingAtOnceStopsWithoutWritingACache) {
    testing_support::TempWorld temp;
    const auto file = temp.folder() / "sounds.cache";
    SoundBank bank;
    // Enough work that leaving comes long before the end of it.
    for (int i = 0; i < 200; ++i)
        bank.add({"long " + std::to_string(i), {{.gen = Tone, .dur = 2, .f0 = 300.0f + i}}});
    { SoundPreparer prep(bank, file); }
    // The preparer was destroyed right after it was built, with 200 tones of 2 s each, 400 s of
    // sound, to make. An incomplete cache must not be left for the next start.
    EXPECT_FALSE(std::filesystem::exists(file));
    // The sound added last still has no clip, which shows that the destructor did not simply
    // finish the work.
    EXPECT_EQ(bank.sound("long 199")->clip(), nullptr);
}

TEST(SoundBank, WavFileReadsBackAsTheSameSamples) {
    SoundBank bank;
    fill(bank);
    const AudioClip clip = *bank.find("bell");
    // The process id keeps test runs that share the temporary folder from overwriting each other's
    // file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zorbly-bell-" + std::to_string(::getpid()) + ".wav"))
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
    // SDL reports the length in bytes, and a mono 16-bit sample takes two. This must hold before
    // memcmp reads that many bytes from pcm.
    ASSERT_EQ(bytes, pcm.size() * 2);
    EXPECT_EQ(std::memcmp(buffer, pcm.data(), bytes), 0);
    // SDL allocated the buffer in SDL_LoadWAV, so it has to go back through SDL_FreeWAV.
    SDL_FreeWAV(buffer);
    std::remove(path.c_str());
}

TEST(SoundBank, WavToAMissingFolderFailsWithALogLine) {
    LogCapture log;
    AudioClip clip;
    clip.name = "x";
    // The clip has real samples, which leaves the missing folder as the reason for the failure.
    clip.samples.assign(100, 0.1f);
    EXPECT_FALSE(SoundBank::writeWav(clip, "/nonexistent-dir/put.wav"));
    EXPECT_TRUE(log.contains("/nonexistent-dir/put.wav"));
}

}  // namespace
}  // namespace engine
