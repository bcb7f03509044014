#pragma once
// What the skins need from the rest of the game, gathered in one place so the profile store,
// the screen manager and remote configuration are wired in by the integrator, not here.
// Until then the defaults keep an in-memory profile and the built-in remote values.
#include <functional>
#include <string>

struct SkinHooks {
    /// The stored current skin id (profile store).
    std::function<std::string()> getStoredSkin;
    /// Store the current skin id.
    std::function<void(const std::string&)> storeSkin;
    /// The skin carries the new-skin mark.
    std::function<bool(const std::string&)> isNewUnlock;
    std::function<bool(const std::string&)> isUnlocked;
    std::function<void(const std::string&)> unlock;
    /// Re-theme every screen and popup after a skin change.
    std::function<void()> onThemeChanged;
    /// The skin manager was created: the chooser and the records screen build their lists.
    std::function<void()> onCreated;
    /// Remote value "SkinPrice": JSON object of skin id to price.
    std::function<std::string()> skinPrice;
    /// Remote value "FreeSkinShare": id of the skin a share unlocks ("" = none).
    std::function<std::string()> freeSkinShare;

    /// Defaults: an in-memory profile (current "Default", only "Default" unlocked, nothing new),
    /// no screens to re-theme and the built-in remote values.
    SkinHooks();

    /// The built-in default of "SkinPrice".
    static const char* DefaultSkinPrice();
};
