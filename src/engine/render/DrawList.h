#pragma once
// What a frame draws, in reference-canvas space, independent of the backend that draws it.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

struct DrawCommand {
    enum Kind { MeshKind, TextKind, PictureKind, ClipPush, ClipPop } kind = MeshKind;
    std::shared_ptr<const Mesh> mesh;
    Affine transform;  ///< local to canvas
    Color tint;
    // text
    std::string text;
    float fontPx = 0;  ///< em size in canvas pixels
    TextAlign align = TextAlign::Center;
    float boxWidth = 0;  ///< text box width in local units (for left/right alignment)
    Rect clip;           ///< canvas rectangle for ClipPush
    // picture: an image file, fitted (aspect kept) into `pictureBox` (local units) with its
    // corners rounded by `cornerRadius`; a file that does not load draws nothing
    std::string picture;
    Rect pictureBox;
    float cornerRadius = 0;
};

struct DrawList {
    Color clearColor;
    std::vector<DrawCommand> commands;
};

/// Whether two commands put the same pixels on screen: meshes compare by content, since some
/// owners make a fresh mesh of the same shape every frame.
bool sameDrawing(const DrawCommand& a, const DrawCommand& b);
/// Whether two frames put the same pixels on screen; the window presents only frames that
/// do not.
bool sameDrawing(const DrawList& a, const DrawList& b);

}  // namespace engine
