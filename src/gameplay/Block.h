#pragma once
// One numbered block: on the board, as the waiting block and in flight.
#include "engine/Effects.h"
#include "engine/Sprite.h"

class Block : public engine::Node {
  public:
    Block();

    double num = 2;  ///< -1 marks the infinite block
    bool isCoin = false;
    bool isHasCoin = false;
    bool isHighestNum = false;
    bool canDrag = false;
    bool beingDragged = false;

    engine::Node* visual;  ///< everything drawn; lifted while dragged
    engine::SpriteRenderer* flashEffect;
    engine::SpriteRenderer* renderer;
    engine::SpriteRenderer* fntRenderer01;
    engine::SpriteRenderer* picture;  ///< picture skins draw this instead of digits
    engine::SpriteRenderer* pattern;  ///< the colour's motif, when "Patterns" is on
    engine::SpriteRenderer* infCircle;
    engine::SpriteRenderer* crownIcon;
    engine::SpriteRenderer* infIcon;
    engine::Node* starHolder;
    std::vector<engine::SpriteRenderer*> stars;
    engine::TextRenderer* numberText;
    engine::Node* diamondParent;
    engine::SpriteRenderer* diamond;
    engine::SpriteRenderer* diamondStaEffect;
    engine::SpriteRenderer* blockSelection;
    engine::Trail* trail;

    void SetNumber(double v);
    void SetNumberWithOutAnimation(double v);
    void DoAnimSetNumberWithoutActualySetNumber(double v);
    void RefreshUI();
    void CheckAndUpdateHighestBlock();
    void SetDiamond();
    void SetIsHasDiamond(bool has, bool anim);
    /// Collect the riding diamond; true if there was one.
    bool FlyDiamond();
    void OnStartShoot();
    void OnFinishShoot();
    void ResetBlockLocalPos();
    void EnableDrag();
    void OnStartDrag();
    bool IsOverSprite() const;
    void OnStartMerge(Block* target, int count);
    void UpdateSortingOrder(int order);
    void DoAnimDestroy();
    /// Flash sweep drawn at `order` (after swaps and doubles).
    void AfterSwapAnim(int order);
    /// A booster picked the block: the frame fades in and the block shrinks a little; and
    /// back. AfterSwap only fades the frame.
    void OnChooseToSwap();
    void OnUnChooseToSwap();
    void AfterSwap();
    /// The digits as drawn ("" when none are drawn).
    std::string drawnText() const;

    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;

  private:
    void PreSetNumber(double v, bool anim);
    /// Show the motif of colour index `c` (none for -1 or with patterns off) under digits of
    /// colour `digits`.
    void showPattern(int c, engine::Color digits);
    void twinkleStars();
    void cancelAnimations();
};
