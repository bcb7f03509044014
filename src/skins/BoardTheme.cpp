#include "skins/BoardTheme.h"

#include "skins/SkinManager.h"

namespace board_theme {

using engine::Color;

namespace {
// Looked up anew on each call, so the next question after a change of skin is answered from the
// new one; keep no copy of it here.
const SkinProperty& skin() {
    return SkinManager::instance().CurrentSkinProperty();
}
}  // namespace

Color blockColor(int index) {
    return SkinManager::instance().GetBlockColor(index);
}
Color textColor(int index) {
    return SkinManager::instance().GetTextBlockColor(index);
}
Color infColor() {
    return SkinManager::instance().GetInfBlock().bgColor;
}
Color verticalLine() {
    return skin().verticalLineColor;
}
Color brightLine() {
    return skin().brightLine;
}
Color topLimit() {
    return skin().topLimit;
}
Color background() {
    return skin().bgColor;
}
Color previewText() {
    return skin().gBScoreText;
}
bool isSpriteSkin() {
    return SkinManager::instance().IsSpriteSkin();
}
std::shared_ptr<const engine::Mesh> spriteFor(int index) {
    return SkinManager::instance().GetSpriteSkinForBlock(index);
}
std::shared_ptr<const engine::Mesh> patternFor(int index) {
    return SkinManager::instance().GetPatternForBlock(index);
}
std::shared_ptr<const engine::Mesh> overlayFor(double value) {
    return SkinManager::instance().GetTransparentSpriteByValue(value);
}

}  // namespace board_theme
