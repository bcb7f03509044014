#pragma once
// Every sound effect of the game, as recipes for the engine's synthesiser: the game ships no
// audio files. The game registers them with the sound bank when it starts.
#include <vector>

#include "engine/audio/SoundBank.h"

class GameSounds {
  public:
    /// The recipes, in a fixed order.
    static const std::vector<engine::SoundRecipe>& recipes();
    /// Register every recipe with `bank`; names it already holds keep their recipe.
    static void registerWith(engine::SoundBank& bank);
};
