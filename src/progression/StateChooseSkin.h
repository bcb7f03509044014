#pragma once
// "ChooseSkin": one card per skin in a scrolling list, with its name, its block colours and a
// price or use button. Buying spends diamonds; using a skin re-themes every screen at once
// and closes the chooser.
#include <string>
#include <vector>

#include "engine/Prefab.h"
#include "screens/PopupLook.h"

struct SkinProperty;
class SkinPreviewRow;
class StateChooseSkin;

/// One skin's card. The card itself is the large use button.
class SkinUIElement : public engine::Button {
  public:
    SkinUIElement();
    /// The card template of the object pool.
    static const engine::Prefab* Template();

    std::string skinId;
    StateChooseSkin* stateChooseSkin = nullptr;
    engine::Label* nameText;
    SkinPreviewRow* blocksColor;
    PopupButton* useButton;
    PopupButton* buyButton;
    engine::Image* notice;
    /// The running unlock effect, or null.
    engine::Node* unlockEffect = nullptr;

    const SkinProperty& skinProperty() const;
    void SetStateChooseSkin(StateChooseSkin* s) { stateChooseSkin = s; }
    void OnSpawn();
    void UpdateState();
    void OnUseClicked();
    void OnBuyClicked();
    void RemoveUnlockEffectOnEnter();
    void ApplyTheme(const PopupPalette& palette);

    /// Presses that turn into drags scroll the list instead.
    void pointerDown() override;
    void drag(engine::Vec2 delta) override;
    void pointerUp(bool inside) override;

  private:
    void refreshNotice();
    float moved_ = 0;
};

class StateChooseSkin : public PopupBase {
  public:
    static constexpr float CARD_HEIGHT = 210;
    static constexpr float CARD_GAP = 24;

    StateChooseSkin();

    std::vector<SkinUIElement*> skinUIElements;
    engine::ScrollView* scrollView = nullptr;
    /// The card the list was scrolled to on this opening; null after closing.
    SkinUIElement* targetToSnap = nullptr;

    /// Build the cards, in the order of the skin list.
    void InitSkinUI();
    void OnEnter(bool isAnim) override;
    void OnExit(bool isAnim) override;
    void OnKeyBack() override {}
    void OnFinishAnimIn() override {}
    void UpdateTheme() override;
    /// Make skin `id` current, and close.
    void OnChooseSkin(const std::string& id);
    /// Scroll so that `target` sits at the top of the list.
    void SnapTo(SkinUIElement* target);
    /// Close the way the game bar's back button does.
    void Close();
    SkinUIElement* CardOf(const std::string& skinId) const;
};
