#pragma once
// What the skins need from the rest of the game: the player's skins in the profile store,
// the screens to re-theme, and two remote values. The game provides a profile-backed one;
// these bodies are the stand-in: an in-memory profile ("Default" current and unlocked,
// nothing new), nothing to re-theme and the built-in remote values.
#include <set>
#include <string>

class SkinHooks {
  public:
    virtual ~SkinHooks() = default;
    /// The stored current skin id.
    virtual std::string GetStoredSkin() { return current_; }
    virtual void StoreSkin(const std::string& id) { current_ = id; }
    /// The skin carries the new-skin mark.
    virtual bool IsNewUnlock(const std::string& id) { return fresh_.count(id) > 0; }
    virtual bool IsUnlocked(const std::string& id) { return unlocked_.count(id) > 0; }
    virtual void Unlock(const std::string& id) {
        unlocked_.insert(id);
        fresh_.insert(id);
    }
    /// The stored "Patterns" option: a motif on every block for each colour.
    virtual bool GetStoredPatterns() { return patterns_; }
    virtual void StorePatterns(bool on) { patterns_ = on; }
    /// Re-theme every screen and popup after a skin change.
    virtual void OnThemeChanged() {}
    /// The skin manager was created: the chooser and the records screen build their lists.
    virtual void OnCreated() {}
    /// Remote value "SkinPrice": JSON object of skin id to price.
    virtual std::string SkinPrice() { return DefaultSkinPrice(); }
    /// Remote value "FreeSkinShare": id of the skin a share unlocks ("" = none).
    virtual std::string FreeSkinShare() { return {}; }

    /// The built-in default of "SkinPrice".
    static const char* DefaultSkinPrice();

  private:
    std::string current_ = "Default";
    std::set<std::string> unlocked_{"Default"};
    std::set<std::string> fresh_;
    bool patterns_ = false;
};
