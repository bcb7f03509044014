#pragma once
// One block drawn on a screen outside the board (quests, records, popups, the share card):
// the rounded body in the skin's colour, its number, the infinite look and the overlay.
#include <string>

#include "engine/ui/Widgets.h"

/// The number of a BlockUI; its font follows the widget's height like a board block's does.
class BlockNumberLabel : public engine::Label {
  public:
    using engine::Label::Label;
    /// Em size as a share of the label's height.
    float relativeSize = 0.466f;
    void drawUI(engine::DrawList& out, const engine::Affine& toCanvas, float alpha) const override;
};

class BlockUI : public engine::UINode {
  public:
    /// `withInfinityIcon`: some screens show the infinite block without its symbol.
    explicit BlockUI(std::string name = "BlockUI", bool withInfinityIcon = true);

    engine::Image* imgBlock;
    engine::Image* imgBlockTransparent;
    engine::Image* imgPattern;  ///< the colour's motif, when "Patterns" is on
    BlockNumberLabel* txtNumber;
    engine::Image* imgInf;  ///< null when the widget has no infinity icon

    /// Draw block index `index` (number 2^(index+1)) at opacity `alpha`; 308 and up is the
    /// infinite block.
    void UpdateBlockUI(int index, float alpha);
    /// Draw block index `index` greyed out (locked or not yet reached).
    void UpdateBlockUIGray(int index);

    engine::Color GetTextColorByIndex(int index) const;
    engine::Color GetBlockColorByIndex(int index) const;

  private:
    void showNumber(int index);
    void setOverlay(double value);
    void showPattern(int index, engine::Color digits);
};
