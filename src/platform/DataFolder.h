#pragma once
// The persistent data folder of the current world. The app chooses it at start-up.
#include <filesystem>

namespace platform {

class DataFolder {
  public:
    /// Use `folder` (created if missing) for this world's files. Closes the world's settings
    /// store and forgets the cached device id, so both are taken from the new folder.
    static bool set(const std::filesystem::path& folder);
    /// The folder in use. When the app set none: $XDG_DATA_HOME/zorbly, else
    /// $HOME/.local/share/zorbly, else ./zorbly-data.
    static std::filesystem::path path();
    /// The user's folder for files the game can make again (the sound clips), created when
    /// missing: $XDG_CACHE_HOME/zorbly, else $HOME/.cache/zorbly; empty when neither is set
    /// or it cannot be made.
    static std::filesystem::path userCache();
};

}  // namespace platform
