#include "gameplay/AlertSignController.h"

#include "engine/Tweens.h"
#include "gameplay/Constant.h"
#include "screens/AudioSystem.h"

using namespace engine;

namespace {
std::shared_ptr<const Mesh> signMesh() {
    // A band along the end line with a warning triangle at each end.
    static auto m = [] {
        auto mesh = std::make_shared<Mesh>();
        const Color red = Color::hex(0xff3b4f);
        const float w = Constant::TOTAL_ROW_WIDTH / 2 + 0.1f;
        mesh->addBand({{-w, 0.04f}, {w, 0.04f}}, {{-w, -0.04f}, {w, -0.04f}}, red, red);
        mesh->addPolygon({{-w, 0.05f}, {w, 0.05f}, {w, -0.05f}, {-w, -0.05f}}, red);
        mesh->addBand({{-w, 0.05f}, {w, 0.05f}}, {{-w, 0.5f}, {w, 0.5f}}, red.withAlpha(0.35f),
                      red.withAlpha(0));
        for (float x : {-w + 0.32f, w - 0.32f}) {
            mesh->addPolygon({{x, 0.62f}, {x - 0.3f, 0.1f}, {x + 0.3f, 0.1f}}, red);
            mesh->addPolygon({{x - 0.035f, 0.48f}, {x + 0.035f, 0.48f}, {x + 0.025f, 0.27f},
                              {x - 0.025f, 0.27f}},
                             Color::white());
            mesh->addPolygon(shapes::circleOutline(0.035f, 10, {x, 0.19f}), Color::white());
        }
        return std::shared_ptr<const Mesh>(mesh);
    }();
    return m;
}
}  // namespace

AlertSignController::AlertSignController() : Node("AlertSign") {
    alertSprite = add<SpriteRenderer>("Sprite", signMesh());
    alertSprite->sortingOrder = 40;
    loopKey_ = add<Node>("Loop");
}

void AlertSignController::onStart() { alertSprite->color.a = 0; }

void AlertSignController::UpdateState(bool alert) {
    if (alert != isAlert) {
        isAlert = alert;
        if (alert) DoAnimFadeLoop();
        else StopAnimFadeLoop();
    } else if (!alert) {
        StopAnimFadeLoop();
    }
}

void AlertSignController::DoAnimFadeLoop() {
    auto& tweens = world()->tweens;
    tweens.kill(alertSprite);
    alertSprite->color.a = 0;
    tw::Fade(alertSprite, 1, 0.5f);
    SpriteRenderer* s = alertSprite;
    auto& start = tweens.add(loopKey_, 0.5f);
    start.OnComplete([this, s] {
        // One loop: down to 0.25 over 0.3 s, back to 1 over 0.5 s.
        auto& loop = world()->tweens.add(loopKey_, 0.8f);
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
