#pragma once
// The cover over the game while a booster waits for its block: the game bar, the game screen
// and the waiting block sink under a dark veil that leaves the board's blocks lit; above it
// the chosen booster's button is lifted, with the instruction, the booster's name, a close
// button and the tool that flies to the chosen block.
#include <vector>

#include "core/IBoosterOverlay.h"
#include "engine/ui/UINode.h"

namespace engine {
class Image;
class Label;
class SpriteRenderer;
}  // namespace engine
class BoosterButton;
class PopupButton;

class BoosterOverlay : public engine::Canvas, public IBoosterOverlay {
  public:
    static constexpr int SORTING_ORDER = 101;
    /// Where the game bar and the game screen go while the cover is open.
    static constexpr int SUNK_ORDER = -10;

    /// `hammer` and `spanner` are the buttons that get lifted; `screens` and `bar` are the
    /// canvases that sink under the veil.
    /// `held` are the other buttons under the veil, which must not open anything meanwhile
    /// (a popup opened now would be drawn under the board).
    BoosterOverlay(BoosterButton* hammer, BoosterButton* spanner, engine::Canvas* screens,
                   engine::Canvas* bar, std::vector<engine::UINode*> held);
    ~BoosterOverlay() override;
    void onCreated() override;

    // --- IBoosterOverlay ---
    void OnUseBoosterRemove() override { open(true); }
    void OnUseBoosterSwap() override { open(false); }
    void AfterUseBoosterHammer() override { close(true); }
    void AfterUseBoosterSpanner() override { close(false); }
    void HammerGoto(engine::Vec3 world) override { toolGoto(world, true, false); }
    void SpannerGoto(engine::Vec3 world, bool second) override { toolGoto(world, false, second); }
    bool IsOpen() override { return open_; }

    static constexpr const char* hammerInstruction = "Tap a block to smash it";
    static constexpr const char* swapInstruction = "Tap two blocks to swap them";
    static constexpr const char* boosterHammerDisplayName = "HAMMER";
    static constexpr const char* boosterSwapDisplayName = "SPANNER";

    engine::UINode* root;  ///< "BoosterOverlay", the screen the driver taps in
    engine::UINode* lift;  ///< holds the lifted button
    engine::Image* light;
    engine::Image* rectHammer;
    engine::Image* rectSpanner;
    engine::Label* txtInstruction;
    engine::Label* txtName;
    PopupButton* closeButton;
    engine::SpriteRenderer* veil;  ///< in the world, between the waiting block and the board

  private:
    void open(bool hammer);
    void close(bool hammer);
    void toolGoto(engine::Vec3 world, bool hammer, bool second);
    void applyTheme();
    BoosterButton* hammer_;
    BoosterButton* spanner_;
    engine::Canvas* screens_;
    engine::Canvas* bar_;
    std::vector<engine::UINode*> held_;
    engine::UINode* home_ = nullptr;  ///< the lifted button's own frame
    BoosterButton* lifted_ = nullptr;
    int screensOrder_ = 0, barOrder_ = 0;
    bool open_ = false;
};
