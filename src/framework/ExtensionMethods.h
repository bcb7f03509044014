#pragma once
// Small shared operations the screens and gameplay call everywhere.
#include <functional>
#include <string>

#include "engine/Ease.h"
#include "engine/Math.h"

namespace engine {
class UINode;
class Image;
class Label;
class WorldDrawable;
}  // namespace engine

/// Direction of the slide-in and slide-out panel animations.
enum class eDirection : int {
    Left = 0,
    Right = 1,
    Top = 2,
    Bottom = 3,
};

/// Class-level helpers; the game calls them as ExtensionMethods::Name(...).
class ExtensionMethods {
  public:
    // --- Numbers -------------------------------------------------------------------------

    /// Short text of a block number or score (see AFramework::BigInteger::ToDisplayString).
    /// Offsets in use: 4 for blocks, hints and the best score, Constant::SMALL_SCORE_OFFSET
    /// for the running score.
    static std::string ConvertToSmallText(double value, int offset);
    /// Percent-escaped for a link (a mail draft's subject and body), spaces as %20.
    static std::string UrlEscape(const std::string& text);

    /// a + (b - a) * t with t clamped to [0, 1].
    static double Lerp(double a, double b, double t);

    // --- Colour, layout and slides -------------------------------------------------------
    // Defined in ExtensionMethodsUI.cpp, so this header stays light.

    /// Changes only the opacity of an image, text or sprite.
    static void SetAlpha(engine::Image& image, float alpha);
    static void SetAlpha(engine::Label& label, float alpha);
    static void SetAlpha(engine::WorldDrawable& drawable, float alpha);
    /// Changes only the colour channels and keeps the opacity.
    static void SetColorWithOutAlpha(engine::Image& image, engine::Color color);
    static void SetColorWithOutAlpha(engine::Label& label, engine::Color color);
    static void SetColorWithOutAlpha(engine::WorldDrawable& drawable, engine::Color color);
    /// Sets only the y of the rectangle's anchored position.
    static void UpdateAnchorPosY(engine::UINode& rect, float y);

    /// A custom easing curve (progress in, eased progress out); empty: use the standard ease.
    using AnimationCurve = std::function<float(float)>;
    /// One whole parent size in anchor units: how far a panel slides.
    static constexpr float SLIDE_OFFSET = 1.f;

    /// Slide a panel in: activate it, scale 1, stop its animations, put its anchors one parent
    /// size away in `direction`, then bring them back to posMin/posMax in unscaled time.
    /// `callback` runs when the upper anchor arrives.
    static void Show(engine::UINode& rect, eDirection direction, engine::Vec2 posMin,
                     engine::Vec2 posMax, std::function<void()> callback = {},
                     AnimationCurve curve = {}, engine::Ease ease = engine::Ease::OutBack,
                     float duration = 0.3f, float delay = 0.f);
    /// Slide a panel out: stop its animations, put its anchors at posMin/posMax, then move them
    /// one parent size in `direction` in unscaled time. `callback` runs when the lower anchor
    /// arrives; the panel stays active. Note that delay comes before duration here.
    static void Hide(engine::UINode& rect, eDirection direction, engine::Vec2 posMin,
                     engine::Vec2 posMax, std::function<void()> callback = {},
                     engine::Ease ease = engine::Ease::InBack, AnimationCurve curve = {},
                     float delay = 0.f, float duration = 0.3f);
};
