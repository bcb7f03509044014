#pragma once
// The piggy bank's look on a button: the bank's picture, its fill, a mark when it is ready or
// full, and a slow glow while it is. The screen manager refreshes every such button.
#include "engine/Coroutine.h"
#include "engine/ui/Widgets.h"
#include "screens/ScreenLinks.h"

struct PopupPalette;

class ButtonPiggyBank : public engine::UINode, public IPiggyBankButton {
  public:
    /// Put the bank's look on `button`. `progressText` shows "1500/2000" (null: none).
    static ButtonPiggyBank* Attach(engine::Button& button, engine::Label* progressText);

    explicit ButtonPiggyBank(engine::Label* progressText);
    ~ButtonPiggyBank() override;

    engine::Label* progressText;
    engine::Image* picture;
    engine::Image* fillTrack;
    engine::Image* fill;
    /// Exclusive groups: below 1500, 1500 to 1999, and 2000.
    engine::UINode* CanNotBuy;
    engine::UINode* CanBuy;
    engine::UINode* Full;
    /// The glow of the ready and of the full bank.
    engine::Image* CanBuyAddictive;
    engine::Image* FullAddictive;

    void UpdateProgress() override;
    void ApplyTheme(const PopupPalette& palette);

    void onCreated() override;
    bool wantsUpdate() const override { return false; }

  private:
    void startGlow(engine::Image& glow);
    engine::Task C_Glow(engine::Image* glow);
    uint64_t glow_ = 0;
};
