#pragma once
// The board's small parts: the hint block, the guide lines, the scrolling line decoration and
// the label beside the launcher.
#include "engine/Sprite.h"

/// The translucent copy of the preview at the landing cell.
class NotBlock : public engine::Node {
  public:
    NotBlock();
    engine::SpriteRenderer* body;
    engine::SpriteRenderer* pattern;  ///< the colour's motif, when "Patterns" is on
    engine::TextRenderer* numberText;
    void Show(float x, float y, bool isDrag);
    void Hide();
    void SetNumber(double v);
    void DoAnimShoot(float duration);
    /// The hint is a faint copy: clearly a preview of the landing, never a block.
    static constexpr float kGhostAlpha = 0.32f;
    static constexpr float kGhostTextAlpha = 0.55f;
    bool isShown() const { return localPosition().y < 500; }
    void onStart() override { Hide(); }
};

/// One column's guide line with its bright overlay.
class VerticalLine : public engine::Node {
  public:
    VerticalLine();
    engine::SpriteRenderer* line;
    engine::SpriteRenderer* bright;
    void Show();
    /// Show the beam from the launcher up to a world height (the landing hint).
    void ShowUpTo(float worldTop);
    void Hide();
    void UpdateTheme();
    static constexpr float kHalfLength = 4.65f;
    bool wantsUpdate() const override { return false; }
};

/// A decoration whose pattern scrolls sideways a little every frame.
class MovingLine : public engine::SpriteRenderer {
  public:
    MovingLine(float width, float height);
    float offset = 0;
    void onUpdate() override;
    bool wantsUpdate() const override { return true; }
    void draw(engine::DrawList& out, const engine::Affine& toCanvas) const override;

  private:
    float width_, height_;
};

/// The label beside the launcher.
class PreviewText : public engine::TextRenderer {
  public:
    PreviewText();
    void onEnable() override;
};

/// The launcher the waiting block rests on: a soft disc, its ring and its label.
class Launcher : public engine::Node {
  public:
    Launcher();
    engine::SpriteRenderer* disc;
    engine::SpriteRenderer* ring;
    PreviewText* label;
    void UpdateTheme();
    bool wantsUpdate() const override { return false; }
};
