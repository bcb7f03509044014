#include "gameplay/AlertSignController.h"

#include "core/Constant.h"
#include "engine/Tweens.h"
#include "framework/AudioSystem.h"

using namespace engine;

namespace {
std::shared_ptr<const Mesh> glowMesh() {
    // A red glow rising from the end line, drawn behind the blocks so their digits stay legible.
    static auto m = [] {
        auto mesh = std::make_shared<Mesh>();
        const Color red = Color::hex(0xff3b4f);
        const float w = Constant::TOTAL_ROW_WIDTH / 2 + 0.1f;
        mesh->addBand({{-w, 0}, {w, 0}}, {{-w, 0.9f}, {w, 0.9f}}, red.withAlpha(0.45f),
                      red.withAlpha(0));
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}

std::shared_ptr<const Mesh> signMesh() {
    // The end line itself, with a warning triangle in each margin beside the board.
    static auto m = [] {
        auto mesh = std::make_shared<Mesh>();
        const Color red = Color::hex(0xff3b4f);
        const float w = Constant::TOTAL_ROW_WIDTH / 2 + 0.1f;
        mesh->addPolygon({{-w, 0.035f}, {w, 0.035f}, {w, -0.035f}, {-w, -0.035f}}, red);
        // Triangles sit 0.2 beyond the ends of the line and are 0.2 wide to either side, so their
        // inner corners just touch it.
        for (float x : {-w - 0.2f, w + 0.2f}) {
            mesh->addPolygon({{x, 0.46f}, {x - 0.2f, 0.1f}, {x + 0.2f, 0.1f}}, red);
            mesh->addPolygon({{x - 0.025f, 0.37f},
                              {x + 0.025f, 0.37f},
                              {x + 0.018f, 0.22f},
                              {x - 0.018f, 0.22f}},
                             Color::white());
            mesh->addPolygon(shapes::circleOutline(0.025f, 10, {x, 0.16f}), Color::white());
        }
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}
}  // namespace

AlertSignController::AlertSignController() : Node("AlertSign") {
    alertSprite = add<SpriteRenderer>("Sprite", signMesh());
    // Behind the blocks like its glow: a line over them strikes through their digits.
    alertSprite->sortingOrder = -4;
    glow_ = alertSprite->add<SpriteRenderer>("Glow", glowMesh());
    glow_->sortingOrder = -5;
    loopKey_ = add<Group>("Loop");
}

void AlertSignController::onStart() {
    alertSprite->color.a = 0;
}

void AlertSignController::onUpdate() {
    glow_->color.a = alertSprite->color.a;
}

void AlertSignController::UpdateState(bool alert) {
    if (alert != isAlert) {
        isAlert = alert;
        if (alert)
            DoAnimFadeLoop();
        else
            StopAnimFadeLoop();
    } else if (!alert) {
        // A repeated false still clears the sign, because DoAnimPrepareToEnd can light it without
        // setting isAlert.
        StopAnimFadeLoop();
    }
}

void AlertSignController::DoAnimFadeLoop() {
    auto& tweens = world()->tweens;
    tweens.kill(alertSprite);
    alertSprite->color.a = 0;
    tw::Fade(alertSprite, 1, 0.5f);
    SpriteRenderer* s = alertSprite;
    // This tween animates nothing: it waits out the 0.5 s fade-in. It shares loopKey_ with the
    // loop, so one kill stops the blink in either phase.
    auto& start = tweens.add(loopKey_, 0.5f);
    start.OnComplete([this, s] {
        // One loop: down to 0.25 over 0.3 s, back to 1 over 0.5 s.
        auto& loop = world()->tweens.add(loopKey_, 0.8f);
        // Linear keeps t proportional to time, since both legs apply their own easing below. At t
        // = 0.6875, k is 0.55, the second leg is half done, OutQuad gives 0.75 and the opacity is
        // 0.8125.
        loop.SetEase(Ease::Linear).SetLoops(-1);
        loop.apply = [s](float t) {
            float k = t * 0.8f;
            s->color.a = k < 0.3f ? lerp(1.f, 0.25f, evaluate(Ease::OutQuad, k / 0.3f))
                                  : lerp(0.25f, 1.f, evaluate(Ease::OutQuad, (k - 0.3f) / 0.5f));
        };
    });
    sequences.push_back(loopKey_);
}

void AlertSignController::StopAnimFadeLoop() {
    for (const void* k : sequences) world()->tweens.kill(k);
    sequences.clear();
    world()->tweens.kill(loopKey_);
    world()->tweens.kill(alertSprite);
    // The fade must come after the kills, which would otherwise remove it too.
    tw::Fade(alertSprite, 0, 0.1f);
}

void AlertSignController::DoAnimPrepareToEnd() {
    for (const void* k : sequences) world()->tweens.kill(k);
    sequences.clear();
    world()->tweens.kill(loopKey_);
    AudioSystem::playEffect("warning2", 0.8f);
    StartCoroutine(prepareToEnd());
}

Task AlertSignController::prepareToEnd() {
    // Five rounds of two steps take about 0.53 s and leave the sign lit.
    const float step = 0.0527f;
    for (int i = 0; i < 5; ++i) {
        world()->tweens.kill(alertSprite);
        tw::Fade(alertSprite, 0, step);
        co_await Wait{step};
        world()->tweens.kill(alertSprite);
        tw::Fade(alertSprite, 1, step);
        co_await Wait{step};
    }
}
