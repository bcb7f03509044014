#pragma once
// Where GameData hands counts to the game event log. The event log installs its own hooks
// for the world; until then the counts go nowhere.
#include <memory>

namespace data {

class IGameDataHooks {
  public:
    virtual ~IGameDataHooks() = default;
    /// A skin was unlocked; `count` skins are unlocked now.
    virtual void OnSkinUnlocked(int count) { (void)count; }
    /// A new session began; `count` sessions so far.
    virtual void OnSession(int count) { (void)count; }
    /// A spin paid with a video completed; `count` such spins so far.
    virtual void OnVideoSpin(int count) { (void)count; }
};

/// The current world's hooks (no-op ones when none were installed).
IGameDataHooks& gameDataHooks();
/// Install `hooks` for the current world; nullptr restores the no-op ones.
void useGameDataHooks(std::shared_ptr<IGameDataHooks> hooks);

}  // namespace data
