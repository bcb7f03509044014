#pragma once
// Small shared operations the screens and gameplay call everywhere.
#include <string>

/// Class-level helpers; the game calls them as ExtensionMethods::Name(...).
class ExtensionMethods {
  public:
    // --- Numbers -------------------------------------------------------------------------

    /// Short text of a block number or score (see AFramework::BigInteger::ToDisplayString).
    /// Offsets in use: 4 for blocks, hints and the best score, Constant::SMALL_SCORE_OFFSET
    /// for the running score.
    static std::string ConvertToSmallText(double value, int offset);

    /// a + (b - a) * t with t clamped to [0, 1].
    static double Lerp(double a, double b, double t);

    // --- Colour, layout and slides -------------------------------------------------------
    // SetAlpha, SetColorWithOutAlpha, UpdateAnchorPosY, Show and Hide need the engine's UI
    // and scene types; they are declared here once those exist.
};
