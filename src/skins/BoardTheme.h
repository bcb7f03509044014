#pragma once
// The colour questions the board asks of the current skin, in one place.
#include <memory>

#include "engine/Math.h"
#include "engine/render/Mesh.h"

namespace board_theme {

/// Body colour of block index i (-1: the infinite block).
engine::Color blockColor(int index);
/// Digit colour of block index i (-1: the infinite block).
engine::Color textColor(int index);
engine::Color infColor();
engine::Color verticalLine();
engine::Color brightLine();
engine::Color topLimit();
engine::Color background();
engine::Color previewText();
/// The skin draws blocks as pictures instead of digits.
bool isSpriteSkin();
/// The picture of block index i on a picture skin (null otherwise).
std::shared_ptr<const engine::Mesh> spriteFor(int index);
/// The motif of block index i when the "Patterns" option is on, else null.
std::shared_ptr<const engine::Mesh> patternFor(int index);
/// The magnitude overlay for a number, or null.
std::shared_ptr<const engine::Mesh> overlayFor(double value);

}  // namespace board_theme
