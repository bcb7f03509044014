// The game's own sounds: the names it plays, and clips that sound right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "content/GameSounds.h"

namespace {

using engine::AudioClip;
using engine::SoundBank;

/// A bank of the game's sounds of its own, so no test makes clips in the shared one.
SoundBank& gameBank() {
    // Function-local statics are filled on first use, which matters because the parameterised
    // suite below asks for the names while tests are being registered. The comma expression
    // registers the sounds once and yields true for the flag.
    static SoundBank bank;
    static const bool filled = (GameSounds::registerWith(bank), true);
    (void)filled;
    return bank;
}

// Builds the clip anew from its recipe on each call, so comparing two results tests the synthesis
// and not a cache. An unknown name gives an empty clip.
AudioClip make(const std::string& name) {
    const engine::Sound* s = gameBank().sound(name);
    return s ? SoundBank::synthesize(s->recipe()) : AudioClip{};
}

/// Fundamental of a steady stretch of the clip, by normalised autocorrelation. The first
/// lag close to the best one wins, so a period twice too long is not taken for the tone.
float fundamental(const AudioClip& clip, float from = 0.02f, float span = 0.1f) {
    // Both times are in seconds. At 44100 Hz the defaults skip 882 samples, past the attack, and
    // compare 4410.
    const auto start = static_cast<std::size_t>(from * clip.sampleRate);
    const auto n = static_cast<std::size_t>(span * clip.sampleRate);
    // The lags span tones from 2000 Hz down to 80 Hz, at 44100 Hz from 22 to 551 samples. A tone
    // outside that range is not found properly.
    const int minLag = clip.sampleRate / 2000, maxLag = clip.sampleRate / 80;
    // The shifted copy reads up to maxLag samples beyond the stretch. With the defaults at 44100
    // Hz that takes 5843 samples, about 0.13 s; a shorter clip returns 0, which means no pitch.
    if (start + n + maxLag > clip.samples.size()) return 0.0f;
    const float* x = clip.samples.data() + start;
    // Indexed by the lag itself; the entries below minLag stay 0 and are skipped by the search for
    // the best.
    std::vector<double> r(maxLag + 1, 0.0);
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            xy += x[i] * x[i + lag];
            xx += x[i] * x[i];
            yy += x[i + lag] * x[i + lag];
        }
        // Dividing by the energy of both stretches keeps a decaying sound from favouring short
        // lags. The small term avoids 0/0 on silence.
        r[lag] = xy / std::sqrt(xx * yy + 1e-12);
    }
    const double best = *std::max_element(r.begin() + minLag, r.end());
    // A tone of period 100 peaks at lags 100, 200, 300 and so on, nearly equally high. Taking the
    // first local peak within 90 % of the best gives 100. The loop leaves out both ends because it
    // reads a neighbour on each side.
    for (int lag = minLag + 1; lag < maxLag; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            // Fits a parabola through the peak and its neighbours to find the top between whole
            // lags. With 0.90, 1.00 and 0.96 at lag 100 the shift is 0.214, giving 440.06 Hz
            // instead of 441. The small term keeps three equal values from dividing by zero.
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

TEST(GameSounds, CarriesEverySoundTheGameNames) {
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
                                         "match_7",
                                         "match_8",
                                         "warning2"};
    std::vector<std::string> names = gameBank().names();
    std::sort(expected.begin(), expected.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
}

/// The sound names the game's code passes to the sound player: literals, or literals from a
/// table the call indexes. Anything else it reports, since it cannot check it.
void scanPlayedNames(const std::filesystem::path& file, std::set<std::string>& names,
                     std::vector<std::string>& unreadable) {
    std::ifstream in(file);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // Captures the first argument up to a comma or closing bracket, quotes included:
    // playEffect("Put", 1) gives "Put".
    static const std::regex call(R"(\b(?:playEffect|PlayOneShotEffect)\(\s*([^,)]*))");
    // Group 1 is the text between the quotes. An escaped quote inside does not end it.
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    static const std::regex indexed(R"(^(\w+)\s*\[)");
    // Collects every literal in the given text, so it serves a single argument and the whole body
    // of a table alike.
    const auto literals = [&](const std::string& s) {
        for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it)
            names.insert((*it)[1]);
    };
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
        // The pattern also matches declarations, whose argument is a parameter and not a name.
        // Outside AudioSystem, whose header and source share that stem, they would be listed as
        // unreadable.
        const std::string arg = (*it)[1];
        std::smatch m;
        if (!arg.empty() && arg.front() == '"') {
            literals(arg);
        } else if (std::regex_search(arg, m, indexed)) {
            // For an argument such as names[i] this looks in the same file for names[] = {...} and
            // takes all its entries, whatever the index may be. A table with a size in its
            // brackets, or one in another file, is not found and gets reported.
            const std::regex table(m[1].str() + R"(\s*\[\s*\]\s*=\s*\{([^}]*)\})");
            std::smatch t;
            if (std::regex_search(text, t, table))
                literals(t[1]);
            else
                unreadable.push_back(file.filename().string() + ": " + arg);
        } else if (file.stem() != "AudioSystem") {  // the player itself passes names on
            // A conditional such as ok ? "A" : "B" ends up here as well, because the argument does
            // not begin with a quote.
            unreadable.push_back(file.filename().string() + ": " + arg);
        }
    }
}

TEST(GameSounds, EverySoundNameTheGamePlaysIsInTheBank) {
    std::set<std::string> played;
    std::vector<std::string> unreadable;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZORBLY_SOURCE_DIR)) {
        const auto ext = entry.path().extension();
        if (ext == ".cpp" || ext == ".h") scanPlayedNames(entry.path(), played, unreadable);
    }
    // An unreadable argument fails the test, since the loop below could otherwise pass while a
    // name went unchecked.
    EXPECT_TRUE(unreadable.empty())
        << "pass sound names as literals or from a table: " << testing::PrintToString(unreadable);
    // The scan itself works: the shot's sound and a merge chain's are among them.
    EXPECT_TRUE(played.count("Shoot"));
    EXPECT_TRUE(played.count("match_6"));
    for (const std::string& name : played)
        EXPECT_NE(gameBank().sound(name), nullptr) << "no sound \"" << name << "\" in the bank";
}

class EverySound : public testing::TestWithParam<std::string> {};

TEST_P(EverySound, IsShortCleanAndRepeatable) {
    const AudioClip clip = make(GetParam());
    EXPECT_EQ(clip.name, GetParam());
    EXPECT_EQ(clip.sampleRate, 44100);
    ASSERT_FALSE(clip.empty());
    // Headless worlds keep a sound exactly as long as its clip would last.
    EXPECT_EQ(gameBank().sound(GetParam())->length(), clip.length());
    EXPECT_GE(clip.length(), 0.04f);
    EXPECT_LE(clip.length(), 2.0f);
    // Checked apart from the peak, because std::max(p, s) keeps p when s is NaN and so peak()
    // would overlook it.
    EXPECT_TRUE(std::all_of(clip.samples.begin(), clip.samples.end(),
                            [](float s) { return std::isfinite(s); }));
    // Leaves a little headroom below full scale, which is 1.
    EXPECT_LE(peak(clip), 0.95f);
    EXPECT_GE(peak(clip), 0.4f) << "too quiet to hear next to the others";
    // Starting or stopping away from zero is heard as a click.
    EXPECT_LT(std::abs(clip.samples.front()), 0.01f);
    EXPECT_LT(std::abs(clip.samples.back()), 0.01f);
    // Exact equality of the floats: a recipe that uses noise must draw it from a fixed seed.
    EXPECT_EQ(make(GetParam()).samples, clip.samples);
}

INSTANTIATE_TEST_SUITE_P(GameSounds, EverySound, testing::ValuesIn(gameBank().names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ. "Sound -003" becomes "Sound__003", one underscore for each
                             // replaced character, which keeps the present names apart.
                             std::string id = info.param;
                             for (char& c : id) {
                                 // The cast is needed because isalnum is undefined for a negative
                                 // char.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return id;
                         });

TEST(GameSounds, NoTwoSoundsAreTheSame) {
    std::vector<AudioClip> clips;
    // Each clip is made once, ahead of the comparison of every pair; with 42 names that is 861
    // pairs.
    for (const std::string& name : gameBank().names()) clips.push_back(make(name));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        for (std::size_t j = i + 1; j < clips.size(); ++j) {
            EXPECT_NE(clips[i].samples, clips[j].samples)
                << clips[i].name << " = " << clips[j].name;
        }
    }
}

TEST(GameSounds, MergeChainClimbsOneScaleStepPerLink) {
    float previous = 0.0f;
    for (int link = 1; link <= 8; ++link) {
        const std::string name = "match_" + std::to_string(link);
        const float f = fundamental(make(name));
        ASSERT_GT(f, 0.0f) << name;
        if (previous > 0.0f) {
            // A half or whole tone: more than 4 % and less than 14 % higher.
            EXPECT_GT(f / previous, 1.04f) << name;
            EXPECT_LT(f / previous, 1.14f) << name;
        }
        previous = f;
    }
}

TEST(GameSounds, PitchedUpClipIsShorterAndHigher) {
    const AudioClip clip = make("match_1");
    const AudioClip up = engine::resampled(clip, 2.0f);
    EXPECT_NEAR(up.length(), clip.length() / 2, 0.001f);
    // The window for the faster clip is half as long and starts at half the time, so both
    // measurements cover the same part of the sound. The tolerance is 3 % of the doubled pitch.
    EXPECT_NEAR(fundamental(up, 0.01f, 0.05f) / fundamental(clip, 0.02f, 0.1f), 2.0f, 0.06f);
}

}  // namespace
