#include "effects/ChainText.h"

#include <algorithm>

#include "core/Constant.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "engine/render/Mesh.h"
#include "framework/GPoolManager.h"
#include "framework/PowerOfTwo.h"
#include "skins/BoardTheme.h"

using namespace engine;

namespace {
// Over every block and its flash, under the popups.
constexpr int kOrder = 40;
}  // namespace

ChainText::ChainText() : Node("ChainText") {
    shadow_ = add<SpriteRenderer>("Shadow", shapes::roundedRect(kWidth, kHeight, kHeight / 2));
    shadow_->setLocalPosition({0, -0.06f, 0});
    shadow_->sortingOrder = kOrder;
    rim_ =
        add<SpriteRenderer>("Rim", shapes::roundedRect(kWidth + 0.1f, kHeight + 0.1f, kHeight / 2));
    rim_->sortingOrder = kOrder + 1;
    pill_ = add<SpriteRenderer>("Pill", shapes::roundedRect(kWidth, kHeight, kHeight / 2));
    pill_->sortingOrder = kOrder + 2;
    text_ = add<TextRenderer>("Words");
    text_->fontSize = kFontSize;
    text_->setLocalPosition({0, -0.02f, 0});
    text_->sortingOrder = kOrder + 3;
}

const Prefab* ChainText::Template() {
    static const Prefab p{"ChainText", [] { return std::make_unique<ChainText>(); }};
    return &p;
}

std::string ChainText::Words(int depth) {
    return "COMBO \u00d7" + std::to_string(depth);
}

float ChainText::SizeFor(int depth) {
    return std::min(0.8f + 0.1f * static_cast<float>(depth - 2), 1.3f);
}

void ChainText::Play(Vec3 at, int depth, double number) {
    leaving_ = false;
    auto& tweens = world()->tweens;
    for (Node* n : std::initializer_list<Node*>{this, shadow_, rim_, pill_, text_}) tweens.kill(n);
    const int c = number == -1 || number <= 0 ? -1 : AFramework::ExactExponent(number) - 1;
    const Color body = c < 0 || c > 307 ? board_theme::infColor() : board_theme::blockColor(c);
    const Color ink = board_theme::textColor(c > 307 ? -1 : c);
    shadow_->color = Color(0, 0, 0, 0.28f);
    rim_->color = Color::white();
    pill_->color = body.withAlpha(1);
    text_->color = ink.withAlpha(1);
    text_->text = Words(depth);
    const float size = SizeFor(depth);
    // Kept on the screen: the board's edge columns would push a big callout off it.
    const float half = Constant::TOTAL_ROW_WIDTH / 2 + 0.1f - size * (kWidth / 2 + 0.05f);
    // Just under the block the merge made, where the blocks it took came from, so its new
    // number stays in sight.
    setPosition({std::clamp(at.x, -half, half), at.y - 0.78f, 0});
    setLocalScale(0);
    tw::Scale(this, size, 0.16f).SetEase(Ease::OutBack);
    tw::Move(this, {position().x, position().y + 0.2f, 0}, 0.9f)
        .SetDelay(0.2f)
        .SetEase(Ease::OutSine);
    for (SpriteRenderer* s : {shadow_, rim_, pill_}) tw::Fade(s, 0, 0.25f).SetDelay(0.75f);
    tw::Fade(text_, 0, 0.25f).SetDelay(0.75f);
    tw::DelayedCall(this, 1.0f, [this] { GPoolManager::Despawn(this); });
}

void ChainText::Hurry() {
    leaving_ = true;
    auto& tweens = world()->tweens;
    for (Node* n : std::initializer_list<Node*>{this, shadow_, rim_, pill_, text_}) tweens.kill(n);
    tw::Scale(this, 0, 0.08f).OnComplete([this] { GPoolManager::Despawn(this); });
}
