#pragma once
// The orthographic world camera and the mapping between window pixels, the 1080 x 1920
// reference canvas (y-up, origin at the lower left) and world units (y-up, origin at the
// centre, half-height 6).
#include "engine/Math.h"

namespace engine {

struct Camera {
    static constexpr float kRefWidth = 1080, kRefHeight = 1920;
    float orthographicSize = 6.f;  ///< half-height of the view in world units
    Vec2 center{0, 0};
    Color background = Color::hex(0x20264a);

    float pixelsPerUnit() const { return kRefHeight * 0.5f / orthographicSize; }
    Vec2 worldToCanvas(Vec2 w) const {
        float s = pixelsPerUnit();
        return {(w.x - center.x) * s + kRefWidth * 0.5f, (w.y - center.y) * s + kRefHeight * 0.5f};
    }
    Vec2 canvasToWorld(Vec2 c) const {
        float s = pixelsPerUnit();
        return {(c.x - kRefWidth * 0.5f) / s + center.x, (c.y - kRefHeight * 0.5f) / s + center.y};
    }
    /// World-to-canvas as an affine transform.
    Affine worldToCanvasMatrix() const {
        float s = pixelsPerUnit();
        return Affine::translate(kRefWidth * 0.5f - center.x * s,
                                 kRefHeight * 0.5f - center.y * s) *
               Affine::scale(s, s);
    }
};

/// Where the 9:16 view sits inside a window of another shape (letterboxing).
struct Viewport {
    int windowW = 540, windowH = 960;
    float scale = 0.5f;  ///< window pixels per canvas pixel
    float offsetX = 0, offsetY = 0;

    static Viewport fit(int w, int h) {
        Viewport v;
        v.windowW = w;
        v.windowH = h;
        v.scale = std::min(w / Camera::kRefWidth, h / Camera::kRefHeight);
        v.offsetX = (w - Camera::kRefWidth * v.scale) * 0.5f;
        v.offsetY = (h - Camera::kRefHeight * v.scale) * 0.5f;
        return v;
    }
    /// Window pixel (y-down) to canvas point (y-up).
    Vec2 windowToCanvas(float x, float y) const {
        return {(x - offsetX) / scale, Camera::kRefHeight - (y - offsetY) / scale};
    }
    /// Canvas-to-window as an affine transform (flips y).
    Affine canvasToWindowMatrix() const {
        return Affine::translate(offsetX, offsetY + Camera::kRefHeight * scale) *
               Affine::scale(scale, -scale);
    }
};

}  // namespace engine
