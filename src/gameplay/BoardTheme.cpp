/*
 * Supplies the board's colours from one fixed palette and reports that no sprite art is in use.
 * Block and text colours share the same index, where a negative one means the infinite block.
 */
#include "gameplay/BoardTheme.h"

namespace board_theme {

using engine::Color;

namespace {
// The default look until the skins arrive: warm to cool, each step easy to tell apart.
const Color kBlocks[13] = {
    Color::hex(0xf5b83d), Color::hex(0xef7d3c), Color::hex(0xe8505b), Color::hex(0xd13f8f),
    Color::hex(0x9b4fd1), Color::hex(0x5b5fe0), Color::hex(0x2f8fe0), Color::hex(0x1fb5b0),
    Color::hex(0x27b564), Color::hex(0x8cc43f), Color::hex(0xf0d23c), Color::hex(0xf28c28),
    Color::hex(0xd64545)};
}  // namespace

Color blockColor(int index) {
    if (index < 0) return Color::hex(0x1b1b2f);
    // Colours repeat every 13 steps, so index 13 looks like index 0.
    return kBlocks[index % 13];
}
Color textColor(int index) {
    if (index < 0) return Color::white();
    int i = index % 13;
    // These three palette entries are light, so they take dark text.
    return (i == 0 || i == 10 || i == 9) ? Color::hex(0x3a2a10) : Color::white();
}
Color infColor() { return blockColor(-1); }
Color verticalLine() { return Color::hex(0x323a70); }
Color brightLine() { return Color::hex(0x8fa0ff); }
Color topLimit() { return Color::hex(0xff6b6b); }
Color background() { return Color::hex(0x1d2346); }
Color previewText() { return Color::hex(0xdfe3ff); }
bool isSpriteSkin() { return false; }
// Null matches isSpriteSkin answering false.
std::shared_ptr<const engine::Mesh> spriteFor(int) { return nullptr; }
std::shared_ptr<const engine::Mesh> overlayFor(double) { return nullptr; }

}  // namespace board_theme
