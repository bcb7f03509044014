#pragma once
// Holds the skins, knows the current one and answers every colour question of the board and
// the screens. One instance per game world, reached with SkinManager::instance().
#include <memory>
#include <string>
#include <vector>

#include "skins/SkinHooks.h"
#include "skins/SkinProperty.h"

class SkinManager {
  public:
    /// Builds the skin list and overlays, then reads the current skin from the profile.
    SkinManager();

    /// The current world's manager, created on first use.
    static SkinManager& instance();
    /// The hooks of the current world; set them before the manager is first used.
    static SkinHooks& hooks();

    /// Authored skins in chooser order; the first is the fallback.
    std::vector<SkinProperty> skinProperties;
    /// Id of the current skin, as stored (it may name no skin).
    std::string currentSkin;
    /// Overlays of 10^12 and beyond, one per group of three digits.
    std::vector<std::shared_ptr<const engine::Mesh>> blockTransparent;
    std::shared_ptr<const engine::Mesh> blockTransparentM, blockTransparentB;

    /// The current skin, or the first one when the id matches none.
    const SkinProperty& CurrentSkinProperty() const;
    const std::string& CurrentSkinID() const { return currentSkin; }
    /// Position of the current skin in the list; 0 when not found.
    int CurrentSkinIndex() const;
    /// The skin with this id, or null.
    const SkinProperty* GetSkinByID(const std::string& id) const;
    /// Choose a skin: store it and re-theme every screen and the camera background.
    void UpdateCurrentSkin(const std::string& id);

    /// Block colour by block index; -1 is the infinite block, others wrap around the table.
    engine::Color GetBlockColor(int index) const;
    /// Digit colour by block index; -1 (the infinite symbol) is the skin's white.
    engine::Color GetTextBlockColor(int index) const;
    const InfBlock& GetInfBlock() const { return CurrentSkinProperty().infBlock; }

    /// The current skin draws its blocks with pictures.
    bool IsSpriteSkin() const { return !CurrentSkinProperty().skinSprites.empty(); }
    /// Picture i of the current skin, picture 0 when i is out of range, null without pictures.
    std::shared_ptr<const engine::Mesh> GetSpriteSkinByIndex(int i) const;
    /// The picture of a block index for the board: it wraps like the block colours, so the
    /// digits keep the colour chosen for the coat under them. Null for the infinite block (-1)
    /// and for skins without pictures.
    std::shared_ptr<const engine::Mesh> GetSpriteSkinForBlock(int index) const;

    /// The magnitude overlay for a number, or null below a million.
    std::shared_ptr<const engine::Mesh> GetTransparentSpriteByValue(double value) const;

    /// Blocks wear the motif of their colour ("Patterns" in Pause).
    bool PatternsOn() const { return patterns_; }
    /// Store the option and re-theme the screens and the board.
    void SetPatterns(bool on);
    /// The motif of block index `index` when patterns are on; null when off and for the
    /// infinite block (-1), which no colour of the table stands for.
    std::shared_ptr<const engine::Mesh> GetPatternForBlock(int index) const;

    /// Apply the remote "SkinPrice" value to every skin's price.
    void UpdatePrice();
    /// Chooser position to scroll to: the first newly unlocked skin, else the current one.
    int GetIndexToSnap() const;
    /// The remote free-share skin exists and is still locked.
    bool MeetConditionToActiveFreeSkinShare() const;
    /// Unlock the free-share skin when the offer stands.
    void UnlockFreeSkinShare();

  private:
    const BlockColor& blockAt(int index) const;
    bool patterns_ = false;
};
