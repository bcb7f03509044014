#pragma once
// The game's desktop icon, drawn by the offscreen renderer from the game's own blocks: the
// build makes it (tools/zorbly-icon.cpp) and the install puts it where desktops look.
#include <filesystem>

namespace app {

/// Write the icon as a square PNG of `size` pixels. Needs no window and no data folder.
bool WriteGameIcon(const std::filesystem::path& file, int size);

}  // namespace app
