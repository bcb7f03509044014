#pragma once
// The files the game ships with: its configuration, the help centre's questions, the fonts.
// An installed game keeps them in share/zorbly/ beside its bin/ folder; a game run from its
// build folder finds none there and reads them where the build left them (the source tree,
// the build's assets/).
#include <filesystem>

namespace engine {

/// `relative` ("config/zorbly.json") in the installed game's data folder when the running
/// binary has one that holds it, else `fallback`.
std::filesystem::path shippedFile(const std::filesystem::path& relative,
                                  const std::filesystem::path& fallback);

}  // namespace engine
