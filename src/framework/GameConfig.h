#pragma once
// The game's configuration file: account values (ad keys, slot ids, service addresses) and the
// settings of the local stand-ins. A default ships beside the game; `--config FILE` replaces
// it. Values are never logged: they may be secrets of an account.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

class GameConfig {
  public:
    GameConfig() = default;
    /// Read `file`; a missing or malformed file logs one line (naming the file, not its
    /// contents) and leaves the configuration empty, so every reader takes its own default.
    static GameConfig load(const std::filesystem::path& file);
    /// From a text (tests); `source` names it in the log line.
    static GameConfig fromText(const std::string& text, const std::string& source);
    /// The file shipped with the game.
    static std::filesystem::path defaultFile();

    /// The value at a dotted path ("ads.fill.banner"), or null when absent.
    const nlohmann::json& at(const std::string& path) const;
    std::string text(const std::string& path, const std::string& fallback = "") const;
    double number(const std::string& path, double fallback) const;
    bool flag(const std::string& path, bool fallback) const;
    bool loaded() const { return loaded_; }

    /// The configuration of the current world (empty until one is installed).
    static GameConfig& current();
    /// Install `config` for the current world.
    static void use(GameConfig config);

  private:
    nlohmann::json doc_ = nlohmann::json::object();
    bool loaded_ = false;
};
