#pragma once
// A booster's button beside the board: the tool's picture, and under it the price in diamonds
// or the number of free uses, with the discount when one runs.
#include <string>

#include "screens/PopupLook.h"

class BoosterButton : public PopupButton {
  public:
    enum class Kind { Hammer, Spanner };
    BoosterButton(std::string name, Kind kind);

    Kind kind;
    engine::Image* tool;
    engine::Image* priceTag;
    engine::Label* txtPrice;
    engine::Badge* txtCount;
    engine::Label* txtDiscount;
    /// The price shown now.
    int price = 0;

    /// Show the free uses, or the price after `useTimes` paid uses in this game (-1: keep
    /// the shown price when no free use is left).
    void UpdatePrice(int useTimes);
    int FreeUses() const;
    /// The discount label's number for a percentage (locale-free).
    static std::string PercentText(float percent);
    void ApplyTheme(const PopupPalette& palette);
};
