#include "gameplay/TutorialHint.h"

#include "engine/Tweens.h"
#include "engine/World.h"
#include "skins/SkinManager.h"

using namespace engine;

namespace {
struct Words {
    const char* title;
    const char* line;
};
// Short enough for one line each across the board in the game's font.
constexpr Words kWords[TutorialHint::kSteps] = {
    {"TAP TO SHOOT", "Tap the column the hand points at"},
    {"SAME NUMBERS MERGE", "Shoot the 2 onto the 2"},
    {"SET UP A BIG MERGE", "Put the 4 in the right column"},
    {"MERGE THREE AT ONCE", "Shoot between the two 4s"},
};
}  // namespace

TutorialHint::TutorialHint() : Node("TutorialHint") {
    title_ = add<TextRenderer>("Title");
    title_->fontSize = 4.f;
    title_->setLocalPosition({0, 0.45f, 0});
    line_ = add<TextRenderer>("Line");
    line_->fontSize = 3.f;
    line_->setLocalPosition({0, -0.3f, 0});
    for (TextRenderer* t : {title_, line_}) {
        t->sortingOrder = 70;
        t->color.a = 0;
    }
}

const char* TutorialHint::Title(int step) {
    return step >= 0 && step < kSteps ? kWords[step].title : "";
}

const char* TutorialHint::Line(int step) {
    return step >= 0 && step < kSteps ? kWords[step].line : "";
}

void TutorialHint::Show(int step) {
    if (step < 0 || step >= kSteps) return Hide();
    step_ = step;
    auto& tweens = world()->tweens;
    title_->text = Title(step);
    line_->text = Line(step);
    for (TextRenderer* t : {title_, line_}) t->color.a = 0;
    UpdateTheme();
    for (TextRenderer* t : {title_, line_}) {
        tweens.kill(t);
        tw::Fade(t, 1, 0.25f);
    }
    // The title pops in, a beat after the board has settled.
    tweens.kill(this);
    setLocalScale(0.85f);
    tw::Scale(this, 1, 0.25f).SetEase(Ease::OutBack);
}

void TutorialHint::UpdateTheme() {
    // The skin's text colour reads on its board in every skin; its quieter second text
    // colour does not on the light ones, so both lines take the first.
    const Color ink = SkinManager::instance().CurrentSkinProperty().gBScoreText;
    for (TextRenderer* t : {title_, line_}) t->color = ink.withAlpha(t->color.a);
}

void TutorialHint::Hide() {
    step_ = -1;
    for (TextRenderer* t : {title_, line_}) {
        world()->tweens.kill(t);
        tw::Fade(t, 0, 0.2f);
    }
}

std::string TutorialHint::shown() const {
    if (step_ < 0) return "";
    return title_->text + "\n" + line_->text;
}
