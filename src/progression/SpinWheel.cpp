/*
 * Builds the prize wheel and moves it. Idle turning in onUpdate and the eased turn in C_Spin both
 * write one angle through SetAngle, and isSpinning keeps the idle turning out while a spin runs.
 * SpinToIndex sets that flag and it stays set past the callback, so the wheel idles again only
 * after SetSpinning(false) and a new speed, for instance from IncreaseSpeed.
 */
#include "progression/SpinWheel.h"

#include <algorithm>
#include <cmath>

#include "engine/Concat.h"
#include "engine/Ease.h"
#include "engine/NodeTweens.h"
#include "engine/World.h"
#include "engine/ui/IconFont.h"
#include "framework/AudioSystem.h"
#include "screens/GameState.h"
#include "screens/Pictures.h"
#include "screens/PopupLook.h"
#include "skins/SkinManager.h"

using namespace engine;

// Order is part of the data: entry k fills the tile 45 * k degrees clockwise from the top, and k
// is the index SpinToIndex stops on. Entry 6, the 300 gems, therefore sits at 270 degrees.
const SpinWheelDatas& SpinWheelDatas::Authored() {
    // Clockwise from the top; the big prizes are rare and sit apart.
    static const SpinWheelDatas d{{
        {PrizeType::Gem, 50, 0.20f},
        {PrizeType::Hammer, 1, 0.16f},
        {PrizeType::Gem, 100, 0.12f},
        {PrizeType::Spanner, 1, 0.16f},
        {PrizeType::Gem, 20, 0.20f},
        {PrizeType::Hammer, 2, 0.06f},
        {PrizeType::Gem, 300, 0.02f},
        {PrizeType::Spanner, 2, 0.08f},
    }};
    return d;
}

// ---------------------------------------------------------------- Prize

Prize::Prize(int position) : UINode("Prize" + std::to_string(position)) {
    // The tile spans the whole wheel and is centred on the hub, so rotating it carries its icon
    // and text around the rim; tile 2, at -90 degrees, points right.
    place({0.5f, 0.5f}, {0, 0}, {220, 2 * SpinWheel::RADIUS});
    setLocalRotation(-45.f * static_cast<float>(position));
    icon = add<Icon>("Icon", icons::Diamond);
    icon->place({0.5f, 0.5f}, {0, 262}, {104, 104});
    tool = add<Image>("Tool");
    tool->raycastTarget = false;
    tool->place({0.5f, 0.5f}, {0, 262}, {112, 112});
    tool->setActive(false);
    quantityText = add<Label>("Quantity", "", 62);
    quantityText->place({0.5f, 0.5f}, {0, 168}, {200, 76});
}

void Prize::Init(const SpinwheelData& data) {
    type = data.type;
    quanlity = data.quanlity;
    UpdatePrize();
}

// Runs again on each theme change, so it rebuilds everything from type, quanlity and the text
// colour. A gem prize reads "50", a tool prize "x2".
void Prize::UpdatePrize() {
    switch (type) {
        case PrizeType::Gem:
            icon->glyph = icons::Diamond;
            break;
        case PrizeType::Hammer:
            tool->mesh = pictures::Hammer();
            break;
        case PrizeType::Spanner:
            tool->mesh = pictures::Spanner();
            break;
    }
    // The tools show the same pictures as their booster buttons.
    const bool isTool = type != PrizeType::Gem;
    icon->setActive(!isTool);
    tool->setActive(isTool);
    quantityText->text =
        type == PrizeType::Gem ? std::to_string(quanlity) : engine::Concat("x", quanlity);
    quantityText->color = quanlytiTextColor;
    icon->color = quanlytiTextColor;
}

// ---------------------------------------------------------------- SpinWheel

SpinWheel::SpinWheel(const GameState& screen) : UINode("SpinWheel"), screen_(screen) {
    animationCurves.push_back([](float t) { return evaluate(Ease::OutCubic, t); });
    const float size = 2 * RADIUS + 140;
    sizeDelta = {size, size};

    auto* shadow = add<MeshImage>("Shadow", wheel_art::Shadow(RADIUS + 70));
    shadow->place({0.5f, 0.5f}, {10, -22}, {0, 0});

    // Only children of this node turn with the wheel; the rim, bulbs, lights and hub are added to
    // the wheel itself and stand still.
    spinTransform = add<UINode>("Spin");
    spinTransform->place({0.5f, 0.5f}, {0, 0}, {2 * RADIUS, 2 * RADIUS});
    face = spinTransform->add<MeshImage>("Face");
    face->place({0.5f, 0.5f}, {0, 0}, {0, 0});
    yellowPart = spinTransform->add<MeshImage>(
        "Highlight", wheel_art::Sector(RADIUS, 360.f / PRIZE_COUNT, RADIUS * 0.2f));
    yellowPart->place({0.5f, 0.5f}, {0, 0}, {0, 0});
    yellowPart->color = Color(1, 1, 1, 0);
    pegs_ =
        spinTransform->add<MeshImage>("Pegs", wheel_art::Pegs(PRIZE_COUNT, PEG_RING, PEG_RADIUS));
    pegs_->place({0.5f, 0.5f}, {0, 0}, {0, 0});
    for (int k = 0; k < PRIZE_COUNT; ++k) {
        auto* p = spinTransform->add<Prize>(k);
        p->Init(SpinWheelDatas::Authored().spinwheelDatas[static_cast<size_t>(k)]);
        prizes.push_back(p);
    }

    rim_ = add<MeshImage>("Rim", wheel_art::Rim(RADIUS - 2, RADIUS + 44));
    rim_->place({0.5f, 0.5f}, {0, 0}, {0, 0});
    for (int i = 0; i < LIGHT_COUNT; ++i) {
        // Counter-clockwise from the top, the way the wheel turns.
        const float a = (90.f + 360.f * static_cast<float>(i) / LIGHT_COUNT) * 3.14159265f / 180.f;
        const Vec2 at{(RADIUS + 21) * std::cos(a), (RADIUS + 21) * std::sin(a)};
        auto* bulb = add<MeshImage>("Bulb" + std::to_string(i), wheel_art::Bulb(10));
        bulb->place({0.5f, 0.5f}, at, {0, 0});
        bulbs_.push_back(bulb);
        // Each light shares its bulb's spot: the bulb stays visible while the light's alpha, 0 at
        // rest, does the flashing.
        auto* light = add<MeshImage>("Light" + std::to_string(i), wheel_art::Bulb(15));
        light->place({0.5f, 0.5f}, at, {0, 0});
        light->color.a = 0;
        lights.push_back(light);
    }
    hub_ = add<MeshImage>("Hub");
    hub_->place({0.5f, 0.5f}, {0, 0}, {0, 0});
    hubStar_ = add<Icon>("HubStar", icons::Star);
    hubStar_->place({0.5f, 0.5f}, {0, 4}, {76, 76});
    // Comes last because it gives the face and hub their meshes and colours nodes that must all
    // exist by now.
    ApplyTheme();
}

void SpinWheel::ApplyTheme() {
    const SkinManager& skins = SkinManager::instance();
    const PopupPalette p = PopupPalette::Current();
    // The wheel wears the skin's first eight block colours, so every skin has its own wheel.
    std::vector<Color> sectors;
    for (int k = 0; k < PRIZE_COUNT; ++k) sectors.push_back(skins.GetBlockColor(k).withAlpha(1));
    face->mesh = wheel_art::Face(sectors, RADIUS, Color(1, 1, 1, 0.55f));
    for (int k = 0; k < PRIZE_COUNT; ++k) {
        prizes[static_cast<size_t>(k)]->quanlytiTextColor = skins.GetTextBlockColor(k);
        prizes[static_cast<size_t>(k)]->UpdatePrize();
    }
    rim_->color = p.primary;
    for (MeshImage* b : bulbs_) b->color = Color(1, 1, 1, 0.7f);
    // Keeping the current alpha lets a theme change during a flash recolour the light without
    // switching it on or off.
    for (MeshImage* l : lights) l->color = p.highlight.withAlpha(l->color.a);
    hub_->mesh = wheel_art::Hub(70, p.panel, p.primary);
    hubStar_->color = p.highlight;
}

void SpinWheel::SetAngle(float degrees) {
    // fmod keeps the sign of its input, so -30 stays -30 here and the next line turns it into 330.
    angle_ = std::fmod(degrees, 360.f);
    if (angle_ < 0) angle_ += 360.f;
    spinTransform->setLocalRotation(angle_);
}

void SpinWheel::onUpdate() {
    if (isSpinning || !screen_.canvasEnabled()) return;
    SetAngle(angle_ + speed * world()->time.deltaTime);
}

void SpinWheel::fadeHighlight(float to) {
    // An earlier fade must go first, or two tweens would write the same alpha.
    killTweens(*yellowPart);
    DOFade(*yellowPart, to, fadeTime).SetUpdate(true);
}

void SpinWheel::ResetSpinWheel() {
    killTweens(*yellowPart);
    yellowPart->color.a = 0;
}

void SpinWheel::TurnLightOn() {
    for (MeshImage* l : lights) {
        killTweens(*l);
        DOFade(*l, 0.3f, 0.15f).SetUpdate(true);
    }
}

void SpinWheel::TurnLightOff() {
    for (MeshImage* l : lights) {
        killTweens(*l);
        DOFade(*l, 0, 0.15f).SetUpdate(true);
    }
}

void SpinWheel::UpdateLight(int n) {
    // C_Spin calls this every frame, so a repeated number must not restart the fade.
    if (n == count) return;
    count = n;
    // Wraps negative numbers too: 14 gives light 0 and -1 gives light 13.
    const int k = ((n % LIGHT_COUNT) + LIGHT_COUNT) % LIGHT_COUNT;
    MeshImage* l = lights[static_cast<size_t>(k)];
    killTweens(*l);
    l->color.a = 1;
    DOFade(*l, 0, 0.3f).SetEase(Ease::InQuad).SetUpdate(true);
}

uint64_t SpinWheel::IncreaseSpeed(std::function<void()> callback) {
    return StartCoroutine(C_IncreaseSpeed(std::move(callback)));
}

Task SpinWheel::C_IncreaseSpeed(std::function<void()> callback) {
    co_await Wait{1.f};
    // The previous speed lasts through the first second's wait, then the ramp starts from rest. It
    // runs on unscaled time and leaves the loop before setting the full value, so the final speed
    // is a hair under IDLE_SPEED.
    speed = 0;
    float timer = 0;
    while (true) {
        co_await NextFrame{};
        timer += world()->time.unscaledDeltaTime;
        if (timer >= 1.f) break;
        speed = IDLE_SPEED * std::clamp(timer, 0.f, 1.f);
    }
    if (callback) callback();
}

// Call it only when no spin is running, since each call starts its own coroutine that writes the
// angle. The index is wrapped, so -1 means prize 7, and the callback receives the wrapped value.
void SpinWheel::SpinToIndex(int index, std::function<void(int, bool)> callback, bool isVIP) {
    itemNumber = ((index % PRIZE_COUNT) + PRIZE_COUNT) % PRIZE_COUNT;
    isSpinning = true;
    count = 0;
    StartCoroutine(C_Spin(SPIN_DURATION, static_cast<float>(anglePerItem * itemNumber + 720),
                          std::move(callback), isVIP));
}

Task SpinWheel::C_Spin(float duration, float target, std::function<void(int, bool)> callback,
                       bool isVIP) {
    speed = 0;
    // No light carries -1, so the first UpdateLight(0) counts as a change and lights the top one.
    count = -1;
    TurnLightOff();
    fadeHighlight(0);
    float timer = 0;
    const float start = angle_;
    // Prize k reaches the top at angle 45 * k. For prize 3 the target is 855; from a start of 300
    // the turn is 555 degrees, ending at 135 once wrapped.
    float turn = target - start;
    // Always at least one whole turn; the end stands at the target modulo 360.
    if (turn < 360) turn += 360;
    const auto& curve = animationCurves.front();
    while (timer < duration) {
        const float f = curve(timer / duration);
        // The lights follow the eased fraction, not time, so they race first and slow with the
        // wheel: halfway through, f is 0.875 and light 12 is lit.
        UpdateLight(static_cast<int>(std::nearbyint(LIGHT_COUNT * f)));
        SetAngle(start + turn * f);
        co_await NextFrame{};
        timer += world()->time.deltaTime;
    }
    // The loop ends before f reaches 1, so this closes the last gap and stops exactly on the
    // prize.
    SetAngle(start + turn);
    // Cancels the wheel's own rotation so the highlight lies under the top: prize 3 leaves the
    // wheel at 135 and the highlight at -135. It was faded out at the start, so the move goes
    // unseen.
    yellowPart->setLocalRotation(-static_cast<float>(anglePerItem * itemNumber));
    // Three flashes of the lights and the highlight, each with its chime.
    const char* chimes[] = {"_match_1", "_match_2", "_match_3"};
    for (int i = 0; i < 3; ++i) {
        TurnLightOn();
        AudioSystem::playEffect(chimes[i], i == 0 ? 0.8f : 1.f, 1.f);
        fadeHighlight(0.5f);
        co_await WaitRealtime{0.15f};
        // The last flash skips the switching off, so the lights stay at their dim level until
        // something turns them off; only the highlight fades.
        if (i == 2) break;
        TurnLightOff();
        fadeHighlight(0);
        co_await WaitRealtime{i == 0 ? 0.25f : 0.15f};
    }
    fadeHighlight(0);
    co_await WaitRealtime{0.3f};
    // Arrives about 1.15 seconds after the wheel stops, with isSpinning still true and speed 0, so
    // the wheel holds still on the prize.
    if (callback) callback(itemNumber, isVIP);
}
