/*
 * Builds a dark panel with a ring of dots and a text line once, then switches the whole canvas on
 * and off. Show sets the world's time scale to 0, InstantHide may set it back to 1, and onUpdate
 * turns the ring on unscaled time in between.
 */
#include "ads/MessageOverlay.h"

#include <cmath>

#include "engine/World.h"
#include "engine/ui/Widgets.h"
#include "screens/StateManager.h"

namespace AFramework::Ads {

namespace {
constexpr float kSpinnerDegreesPerSecond = 300;
constexpr int kSpinnerDots = 8;
}  // namespace

MessageOverlay::MessageOverlay() : engine::Canvas("MessageOverlay") {
    sortingOrder = SORTING_ORDER;
    panel_ = add<engine::Image>("Panel", engine::Color(0, 0, 0, 0.82f));
    panel_->stretch();
    panel_->raycastTarget = true;  // nothing under the message can be tapped
    spinner_ = panel_->add<engine::UINode>("Spinner");
    spinner_->sizeDelta = {140, 140};
    spinner_->anchoredPosition = {0, 90};
    for (int i = 0; i < kSpinnerDots; ++i) {
        // Opacity climbs round the ring from 0.25 for dot 0 to about 0.91 for dot 7, which gives
        // the turning ring a fading tail.
        auto* dot = spinner_->add<engine::Image>(
            "Dot", engine::Color(1, 1, 1, 0.25f + 0.75f * i / kSpinnerDots));
        dot->sizeDelta = {26, 26};
        dot->cornerRadius = 13;
        const float a = 2 * 3.14159265f * i / kSpinnerDots;
        dot->anchoredPosition = {56 * std::cos(a), 56 * std::sin(a)};
    }
    label_ = panel_->add<engine::Label>("Text", "", 52);
    label_->sizeDelta = {1000, 80};
    label_->anchoredPosition = {0, -60};
    setActive(false);
}

const std::string& MessageOverlay::Text() const {
    return label_->text;
}

void MessageOverlay::Show(const std::string& text) {
    setActive(true);
    label_->text = text;
    if (engine::World* w = world()) w->time.timeScale = 0;
}

void MessageOverlay::InstantHide() {
    setActive(false);
    StateManager* sm = StateManager::instance();
    // An open popup keeps time stopped. Without a StateManager there is no popup to ask about, so
    // time resumes.
    if (engine::World* w = world(); w && (!sm || sm->ShowingPopups().empty()))
        w->time.timeScale = 1;
}

void MessageOverlay::onUpdate() {
    // Real time: the message shows while the game clock stands still.
    spinner_->setLocalRotation(spinner_->localRotation() -
                               kSpinnerDegreesPerSecond * world()->time.unscaledDeltaTime);
}

}  // namespace AFramework::Ads
