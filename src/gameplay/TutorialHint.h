#pragma once
// The tutorial's words: what each of its four shots teaches, over the empty middle of the
// board, until the praise takes their place.
#include "engine/Sprite.h"

class TutorialHint : public engine::Node {
  public:
    /// The tutorial's shots, from the first.
    static constexpr int kSteps = 4;

    TutorialHint();
    /// Show the words of shot `step` (0 to 3), in the current skin's colours.
    void Show(int step);
    /// Fade away (the praise comes next).
    void Hide();
    /// The words take the current skin's colours.
    void UpdateTheme();
    /// The words on screen, "" when none show.
    std::string shown() const;

    static const char* Title(int step);
    static const char* Line(int step);
    const engine::TextRenderer& title() const { return *title_; }
    const engine::TextRenderer& line() const { return *line_; }

  private:
    engine::TextRenderer* title_;
    engine::TextRenderer* line_;
    int step_ = -1;
};
