#pragma once
// The chain's callout: "COMBO ×N" pops over the block a chained merge made, bigger the
// deeper the chain, then floats up and fades.
#include <string>

#include "engine/Prefab.h"
#include "engine/Sprite.h"

class ChainText : public engine::Node {
  public:
    /// The pill behind the words, in world units at size 1, and the words' font size.
    static constexpr float kWidth = 3.f, kHeight = 0.72f, kFontSize = 4.2f;

    ChainText();
    /// Pop at `at` (world) for chain link `depth` (2 or more), in the colours of `number`.
    void Play(engine::Vec3 at, int depth, double number);
    /// Leave at once for the next link's callout.
    void Hurry();
    /// The callout's words for a link.
    static std::string Words(int depth);
    /// Its size for a link: it grows with the chain, up to a cap.
    static float SizeFor(int depth);
    const std::string& text() const { return text_->text; }
    /// Shrinking away for the next link's callout.
    bool leaving() const { return leaving_; }
    static const engine::Prefab* Template();

  private:
    engine::SpriteRenderer* shadow_;
    engine::SpriteRenderer* rim_;
    engine::SpriteRenderer* pill_;
    engine::TextRenderer* text_;
    bool leaving_ = false;
};
