#include "screens/KeyboardControl.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "engine/ui/Focus.h"
#include "gameplay/GameManager.h"
#include "screens/GameBarController.h"
#include "screens/PopupLook.h"
#include "screens/StateManager.h"

using engine::Key;
using engine::World;

namespace {
/// Above the screens and the game bar, below the input shield.
constexpr int kRingSortingOrder = 900;

struct Slot {
    KeyboardControl* control = nullptr;
};

engine::Vec2 columnPoint(const World& w, int column) {
    // Where a finger aims at the column: over it, at the board's middle height.
    return w.camera.worldToCanvas({GameManager::GetBlockX(column), 0.5f});
}
float Luminance(engine::Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// The skin's highlight, where it stands out from the card; else the title's colour, which
// always does (a pale highlight on the light card of a pastel skin all but vanishes).
engine::Color RingColor(const PopupPalette& p) {
    return std::abs(Luminance(p.highlight) - Luminance(p.panel)) >= 0.3f ? p.highlight : p.title;
}

// Far from every column: a release there aims nowhere, so it cancels the shot.
constexpr engine::Vec2 kOffBoard{-1000, -1000};
}  // namespace

KeyboardControl::KeyboardControl() : Node("KeyboardControl") {}

KeyboardControl::~KeyboardControl() {
    if (!world()) return;
    if (auto* slot = world()->services.find<Slot>(); slot && slot->control == this)
        slot->control = nullptr;
}

KeyboardControl* KeyboardControl::instance() {
    auto* slot = engine::Services::current().find<Slot>();
    return slot ? slot->control : nullptr;
}

void KeyboardControl::onCreated() {
    World& w = World::require();
    w.services.get<Slot>().control = this;
    auto* canvas = w.root().add<engine::Canvas>("FocusCanvas");
    canvas->sortingOrder = kRingSortingOrder;
    canvas->blocksRaycasts = false;
    ring_ = canvas->add<engine::FocusRing>();
}

void KeyboardControl::onUpdate() {
    World& w = World::require();
    if (releaseNext_) {
        // The release of a key shot comes a frame after its press, as a tap's does.
        releaseNext_ = false;
        const engine::Vec2 p = columnPoint(w, column_);
        w.input.push(engine::PointerEventType::Move, p);
        w.input.push(engine::PointerEventType::Up, p);
    }
    // The focus belongs to one popup: a new top popup starts without one. A player who never
    // touches a key costs no look at the buttons.
    StateManager* sm = StateManager::instance();
    const engine::Node* scope =
        sm && !sm->ShowingPopups().empty() ? sm->ShowingPopups().back() : nullptr;
    if (scope != focusScope_) focused_ = nullptr;
    focusScope_ = scope;
    if (focused_) {
        const auto list = focusable();
        if (std::find(list.begin(), list.end(), focused_) == list.end()) focused_ = nullptr;
    }
    for (Key k : w.input.keys) handle(static_cast<int>(k));
    if (ring_) {
        // The palette costs a look at the skin: only a ring that shows needs its colour.
        if (focused_) ring_->color = RingColor(PopupPalette::Current());
        ring_->follow(focused_);
    }
}

std::vector<engine::UINode*> KeyboardControl::focusable() const {
    StateManager* sm = StateManager::instance();
    if (!sm || sm->ShowingPopups().empty()) return {};
    const World& w = World::require();
    return engine::inReadingOrder(engine::pressableElements(w, *sm->ShowingPopups().back()));
}

engine::UINode* KeyboardControl::focused() const {
    // Only an element still on screen: the one focused may have gone since the last frame.
    const auto list = focusable();
    return std::find(list.begin(), list.end(), focused_) != list.end() ? focused_ : nullptr;
}

void KeyboardControl::handle(int key) {
    StateManager* sm = StateManager::instance();
    if (!sm) return;
    const Key k = static_cast<Key>(key);
    if (!sm->ShowingPopups().empty()) {
        if (aiming_) cancelAim();  // a popup came up under a held aim
        switch (k) {
            case Key::Right:
            case Key::Down:
            case Key::Next:
                moveFocus(1);
                break;
            case Key::Left:
            case Key::Up:
            case Key::Previous:
                moveFocus(-1);
                break;
            case Key::Confirm:
                confirmFocus();
                break;
            case Key::Back:
                back();
                break;
        }
        return;
    }
    switch (k) {
        case Key::Left:
            aimAt(std::max(column_ - 1, 0));
            break;
        case Key::Right:
            aimAt(std::min(column_ + 1, Constant::MAX_COLLUMN - 1));
            break;
        case Key::Confirm:
            shoot();
            break;
        case Key::Back:
            if (aiming_) cancelAim();
            back();
            break;
        default:
            break;
    }
}

void KeyboardControl::aimAt(int column) {
    if (releaseNext_) return;
    World& w = World::require();
    column_ = column;
    w.input.push(aiming_ ? engine::PointerEventType::Move : engine::PointerEventType::Down,
                 columnPoint(w, column_));
    aiming_ = true;
}

void KeyboardControl::shoot() {
    if (releaseNext_) return;
    World& w = World::require();
    const engine::Vec2 p = columnPoint(w, column_);
    if (aiming_) {
        w.input.push(engine::PointerEventType::Move, p);
        w.input.push(engine::PointerEventType::Up, p);
        aiming_ = false;
        return;
    }
    // Without an aim the key is a tap on the column aimed at last.
    w.input.push(engine::PointerEventType::Down, p);
    releaseNext_ = true;
}

void KeyboardControl::cancelAim() {
    World& w = World::require();
    w.input.push(engine::PointerEventType::Move, kOffBoard);
    w.input.push(engine::PointerEventType::Up, kOffBoard);
    aiming_ = false;
}

void KeyboardControl::back() {
    // The game bar's pause button is the back key wherever a tap could press it; where it is
    // away (the tutorial) or covered, the top popup's own close still answers.
    World& w = World::require();
    GameBarController* bar = GameBarController::instance();
    if (bar && bar->ButtonPause && engine::isPressable(w, *bar->ButtonPause)) {
        engine::pressLikeATap(*bar->ButtonPause);
        return;
    }
    StateManager* sm = StateManager::instance();
    if (sm && !sm->ShowingPopups().empty() && !sm->IsShieldEnabled())
        sm->ShowingPopups().back()->CloseByPlayer();
}

void KeyboardControl::moveFocus(int step) {
    const auto list = focusable();
    if (list.empty()) return;
    auto it = std::find(list.begin(), list.end(), focused_);
    const int n = static_cast<int>(list.size());
    int at = it == list.end() ? (step > 0 ? 0 : n - 1)
                              : (static_cast<int>(it - list.begin()) + step + n) % n;
    focused_ = list[static_cast<size_t>(at)];
}

void KeyboardControl::confirmFocus() {
    // With nothing focused the first press only shows the ring: a Space meant for a shot
    // must not press a button of a popup that has just come up.
    if (!focused_) {
        moveFocus(1);
        return;
    }
    if (!engine::isPressable(World::require(), *focused_)) return;
    engine::pressLikeATap(*focused_);
}
