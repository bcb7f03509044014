#pragma once
// The game's skins as authored content, in the order of the skin chooser. The first is the
// fallback skin.
#include <vector>

#include "skins/SkinProperty.h"

/// Every skin of the game with its built-in price; the picture skins carry their pictures.
std::vector<SkinProperty> AuthoredSkins();
