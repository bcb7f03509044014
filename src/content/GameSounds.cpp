#include "content/GameSounds.h"

#include "engine/audio/Synth.h"

namespace {

using engine::synth::hz;
using engine::synth::Layer;
using engine::synth::seq;
using engine::synth::shifted;
using Layers = std::vector<Layer>;
using Recipe = engine::SoundRecipe;
using enum engine::synth::Gen;

// Lets a recipe join the layers that seq returns with single layers wrapped in Layers{...}. The
// left side is taken by value and extended, so the operands in the table stay as they were.
Layers operator+(Layers a, const Layers& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The recipes are a table; one layer a line reads better than any reflowing of it.
// clang-format off

// Built on first use rather than at start-up, so no other file can see it half made.
std::vector<Recipe> makeRecipes() {
    // Shared voices, so related sounds sound like one family.
    const Layer kPluck{.gen = Bell, .dur = 0.42, .f0 = hz(72), .attack = 0.002, .decay = 0.12, .ratio = 1, .index = 1.8};
    const Layer kBrass{.gen = Tone, .dur = 0.2, .f0 = hz(72), .attack = 0.012, .decay = 0.16, .bright = 0.55};
    const Layer kGlass{.gen = Bell, .dur = 0.32, .f0 = hz(96), .gain = 0.7, .attack = 0.001, .decay = 0.08,
                       .ratio = 3.5, .index = 0.7};
    const Layer kChime{.gen = Bell, .dur = 0.55, .f0 = hz(88), .attack = 0.002, .decay = 0.16, .ratio = 1.4, .index = 1.1};
    const Layer kShimmer{.gen = Noise, .dur = 0.35, .f0 = 8000, .gain = 0.15, .attack = 0.02, .decay = 0.1, .band = 0.7};
    const Layer kClick{.gen = Noise, .dur = 0.03, .f0 = 3500, .attack = 0.0005, .decay = 0.006, .band = 0.4};
    const Layer kCoin{.gen = Tone, .dur = 0.06, .f0 = hz(83), .attack = 0.001, .bright = 0.45, .odd = true};

    // A chain of merges climbs a major scale, one step per link, up to the octave.
    const auto match = [&](int link) -> Recipe {
        static const float kScale[] = {72, 74, 76, 77, 79, 81, 83, 84};
        const float note = kScale[link - 1];
        return {"match_" + std::to_string(link),
                {shifted(kPluck, note - 72, 0),
                 {.gen = Tone, .dur = 0.42, .f0 = hz(note), .gain = 0.35, .decay = 0.2},
                 {.gen = Bell, .dur = 0.25, .f0 = hz(note + 12), .gain = 0.3, .attack = 0.001, .decay = 0.05,
                  .ratio = 3, .index = 0.6}}};
    };

    // The quiet merges: rounder, slower to speak and lower in the mix.
    const auto softMatch = [](int link) -> Recipe {
        static const float kNotes[] = {72, 76, 79};
        return {"_match_" + std::to_string(link),
                {{.gen = Tone, .dur = 0.36, .f0 = hz(kNotes[link - 1]), .attack = 0.008, .decay = 0.11, .bright = 0.25}},
                0.55};
    };

    std::vector<Recipe> r;
    r.push_back({"Achievement 2", seq(kBrass, {0, 4, 7}, 0.1) + Layers{
        {.gen = Tone, .at = 0.3, .dur = 0.75, .f0 = hz(84), .attack = 0.012, .decay = 0.35, .bright = 0.55, .vibrato = 0.1}}
        + seq(shifted(kGlass, -5, 0.3), {0, 5, 9}, 0.05)});
    r.push_back({"AdBreak", seq({.gen = Tone, .dur = 0.34, .f0 = hz(67), .attack = 0.01, .decay = 0.14, .bright = 0.3},
                                {0, 5, 9}, 0.12)});
    r.push_back({"Big Bonus", seq(kBrass, {0, 4, 7, 12, 16}, 0.08)
        + seq({.gen = Tone, .at = 0.4, .dur = 1.2, .f0 = hz(84), .gain = 0.6, .attack = 0.015, .decay = 0.5,
               .bright = 0.5, .vibrato = 0.08}, {0, 4, 7, 12}, 0)
        + seq(shifted(kGlass, -12, 0.42), {0, 4, 7, 12, 7, 12, 16}, 0.06)
        + Layers{{.gen = Crackle, .at = 0.4, .dur = 1.1, .f0 = 6000, .gain = 0.2, .attack = 0.05, .decay = 0.4,
                  .band = 0.4, .density = 50}}});
    r.push_back({"Booster_Choosed", seq(shifted(kPluck, 7, 0), {0, 4, 7, 12}, 0.05) + Layers{shifted(kShimmer, 0, 0.15)}});
    r.push_back({"Button2", {
        {.gen = Tone, .dur = 0.05, .f0 = 1900, .f1 = 1500, .attack = 0.0008, .decay = 0.008, .bright = 0.3},
        {.gen = Noise, .dur = 0.02, .f0 = 6000, .gain = 0.5, .attack = 0.0005, .decay = 0.003, .band = 0.5}}});
    r.push_back({"ButtonGameOver", {
        {.gen = Tone, .dur = 0.55, .f0 = hz(79), .f1 = hz(67), .attack = 0.006, .decay = 0.28, .bright = 0.4, .vibrato = 0.12},
        {.gen = Tone, .at = 0.12, .dur = 0.45, .f0 = hz(74), .f1 = hz(62), .gain = 0.4, .attack = 0.01, .decay = 0.2,
         .bright = 0.2}}});
    r.push_back({"BuyDiamond", seq(kCoin, {0}, 0) + Layers{shifted({.gen = Tone, .dur = 0.2, .f0 = hz(83), .attack = 0.001,
                                                                    .decay = 0.07, .bright = 0.45, .odd = true}, 5, 0.06)}
        + seq(shifted(kChime, 7, 0.12), {0, 5}, 0.07)});
    r.push_back({"ClockEnd", seq({.gen = Bell, .dur = 0.05, .f0 = 2400, .gain = 0.8, .attack = 0.0005, .decay = 0.01,
                                  .ratio = 2.7, .index = 0.8}, {0, -7, 0, -7}, 0.18)
        + Layers{shifted(kChime, -4, 0.72)}});
    r.push_back({"ConfettiCannons", {
        {.gen = Noise, .dur = 0.12, .f0 = 2500, .f1 = 400, .attack = 0.001, .decay = 0.025},
        {.gen = Tone, .dur = 0.12, .f0 = 180, .f1 = 70, .gain = 0.7, .attack = 0.001, .decay = 0.03},
        {.gen = Crackle, .at = 0.05, .dur = 0.9, .f0 = 5000, .gain = 0.6, .attack = 0.05, .decay = 0.35, .band = 0.3,
         .density = 80}}});
    r.push_back({"Diamond2", {kChime, shifted(kChime, 7, 0.07)}});
    r.push_back({"Diamond_Appear", seq(shifted(kChime, -4, 0), {0, 4, 7}, 0.06) + Layers{shifted(kShimmer, 0, 0.1)}});
    r.push_back({"Ding1", {
        {.gen = Bell, .dur = 0.7, .f0 = hz(93), .attack = 0.001, .decay = 0.22, .ratio = 2, .index = 1.5},
        {.gen = Tone, .dur = 0.5, .f0 = hz(93) * 2.76f, .gain = 0.2, .attack = 0.001, .decay = 0.08}}});
    r.push_back({"Disappear", {
        {.gen = Tone, .dur = 0.38, .f0 = 1400, .f1 = 280, .attack = 0.004, .decay = 0.18, .bright = 0.4},
        {.gen = Noise, .dur = 0.3, .f0 = 6000, .f1 = 800, .gain = 0.35, .decay = 0.1, .band = 0.3}}});
    r.push_back({"DisappearINF", {
        {.gen = Tone, .dur = 0.6, .f0 = 1800, .f1 = 180, .attack = 0.004, .decay = 0.3, .bright = 0.5, .vibrato = 0.3},
        shifted(kChime, 8, 0),
        {.gen = Noise, .dur = 0.5, .f0 = 7000, .f1 = 500, .gain = 0.3, .decay = 0.15, .band = 0.3}}});
    r.push_back({"Double", seq({.gen = Tone, .dur = 0.1, .f0 = 500, .f1 = 1300, .attack = 0.002, .decay = 0.05,
                                .bright = 0.3}, {0, 7}, 0.09)});
    r.push_back({"Hammer", {
        {.gen = Bell, .dur = 0.14, .f0 = 190, .attack = 0.001, .decay = 0.03, .ratio = 2.3, .index = 1.5},
        {.gen = Noise, .dur = 0.06, .f0 = 1500, .f1 = 400, .gain = 0.6, .attack = 0.0005, .decay = 0.01},
        {.gen = Tone, .dur = 0.15, .f0 = 110, .f1 = 70, .gain = 0.6, .attack = 0.001, .decay = 0.04}}});
    r.push_back({"Merge_Diamond", seq(shifted(kGlass, -5, 0), {0, 5, 9, 12}, 0.045) + Layers{kShimmer}});
    r.push_back({"Mystery", seq({.gen = Tone, .dur = 0.6, .f0 = hz(69), .attack = 0.03, .decay = 0.3, .bright = 0.2,
                                 .vibrato = 0.25}, {0, 3, 6, 10}, 0.12)
        + Layers{shifted(kGlass, -2, 0.36)}});
    r.push_back({"Notification Sound 12", seq(shifted(kPluck, 12, 0), {0, 7}, 0.11)});
    r.push_back({"PopUpDouble", {
        {.gen = Noise, .dur = 0.04, .f0 = 3000, .f1 = 800, .gain = 0.6, .attack = 0.0005, .decay = 0.008},
        {.gen = Tone, .dur = 0.09, .f0 = 300, .f1 = 900, .attack = 0.001, .decay = 0.03},
        {.gen = Tone, .at = 0.08, .dur = 0.2, .f0 = hz(84), .f1 = hz(91), .attack = 0.002, .decay = 0.08, .bright = 0.3}}});
    // Soft and low, yet with enough overtones that a phone speaker, which has no bass, still
    // gives the block its weight.
    r.push_back({"Put", {
        {.gen = Tone, .dur = 0.16, .f0 = 220, .f1 = 80, .attack = 0.002, .decay = 0.045, .bright = 0.35},
        {.gen = Noise, .dur = 0.05, .f0 = 900, .f1 = 250, .gain = 0.45, .attack = 0.001, .decay = 0.012}}});
    // A coin: a short square-ish note and a longer one a fourth up. Heard often, so kept quieter.
    r.push_back({"Score", {kCoin, shifted({.gen = Tone, .dur = 0.22, .f0 = hz(83), .attack = 0.001, .decay = 0.08,
                                           .bright = 0.45, .odd = true}, 5, 0.06)}, 0.6});
    r.push_back({"Select", {{.gen = Tone, .dur = 0.07, .f0 = hz(81), .f1 = hz(86), .attack = 0.002, .decay = 0.02,
                             .bright = 0.2}}});
    r.push_back({"Shine", seq(shifted(kGlass, -12, 0), {0, 7, 12, 16, 19, 24}, 0.035) + Layers{
        {.gen = Noise, .dur = 0.4, .f0 = 8000, .gain = 0.2, .attack = 0.05, .decay = 0.12, .band = 0.7}}});
    r.push_back({"Shoot", {
        {.gen = Noise, .dur = 0.24, .f0 = 800, .f1 = 6000, .attack = 0.07, .decay = 0.08, .band = 0.6},
        {.gen = Tone, .dur = 0.15, .f0 = 300, .f1 = 900, .gain = 0.2, .attack = 0.01, .decay = 0.05}}});
    r.push_back({"Sound -003", {
        {.gen = Tone, .dur = 0.07, .f0 = 260, .f1 = 520, .attack = 0.001, .decay = 0.02},
        {.gen = Noise, .dur = 0.015, .f0 = 4000, .gain = 0.3, .attack = 0.0005, .decay = 0.003, .band = 0.5}}});
    r.push_back({"Sound -004", {{.gen = Noise, .dur = 0.3, .f0 = 4000, .f1 = 600, .attack = 0.04, .decay = 0.09,
                                 .band = 0.5}}});
    r.push_back({"Sound -009", seq({.gen = Bell, .dur = 0.18, .f0 = hz(84), .attack = 0.001, .decay = 0.05, .ratio = 2,
                                    .index = 0.8}, {0, 2, 4, 7, 9, 12}, 0.04)});
    // A ratchet: clicks alternating a semitone apart, each with a little metal in it.
    r.push_back({"Spanner", seq(kClick, {0, 1, 0, 1, 0, 1, 0}, 0.04)
        + seq({.gen = Bell, .dur = 0.03, .f0 = 1300, .gain = 0.5, .attack = 0.0005, .decay = 0.006, .ratio = 2.7},
              {0, 1, 0, 1, 0, 1, 0}, 0.04)});
    r.push_back({"Successful", seq(shifted(kBrass, -5, 0), {0, 5, 9}, 0.09)
        + seq({.gen = Tone, .at = 0.27, .dur = 0.65, .f0 = hz(76), .gain = 0.7, .attack = 0.012, .decay = 0.3,
               .bright = 0.5}, {0, 3, 8}, 0)
        + Layers{shifted(kGlass, -12, 0.27)}});
    r.push_back({"TapToPlay", {
        {.gen = Tone, .dur = 0.12, .f0 = hz(72), .f1 = hz(84), .attack = 0.003, .decay = 0.06, .bright = 0.3},
        {.gen = Tone, .at = 0.08, .dur = 0.16, .f0 = hz(79), .f1 = hz(91), .gain = 0.8, .attack = 0.003, .decay = 0.07,
         .bright = 0.3}}});
    for (int i = 1; i <= 3; ++i) r.push_back(softMatch(i));
    r.push_back({"areablaster", {
        {.gen = Noise, .dur = 0.8, .f0 = 3000, .f1 = 150, .attack = 0.002, .decay = 0.2},
        {.gen = Tone, .dur = 0.6, .f0 = 120, .f1 = 40, .gain = 0.8, .attack = 0.002, .decay = 0.15, .bright = 0.2},
        {.gen = Crackle, .at = 0.05, .dur = 0.6, .f0 = 2500, .gain = 0.35, .decay = 0.2, .density = 40}}});
    for (int i = 1; i <= 8; ++i) r.push_back(match(i));
    // An alarm that still fits a friendly game: two hollow tones, each dying away a little.
    r.push_back({"warning2", seq({.gen = Tone, .dur = 0.13, .f0 = 880, .attack = 0.004, .decay = 0.15, .bright = 0.5,
                                  .odd = true}, {0, -5, 0, -5}, 0.15), 0.7});
    return r;
}

// clang-format on

}  // namespace

// The static is initialised once, even when several threads make the first call together, and the
// reference stays valid until the program ends.
const std::vector<engine::SoundRecipe>& GameSounds::recipes() {
    static const std::vector<engine::SoundRecipe> kRecipes = makeRecipes();
    return kRecipes;
}

// Adds the recipes in table order. Calling it for several banks is cheap as far as the table goes,
// since that is built only once.
void GameSounds::registerWith(engine::SoundBank& bank) {
    for (const engine::SoundRecipe& r : recipes()) bank.add(r);
}
