#pragma once
// Game-wide constants and the enumerations every part of the game shares.
#include "framework/ExtensionMethods.h"  // eDirection, shared with the slide helpers

/// Compile-time constants of the game. World values are in world units, durations in seconds.
class Constant {
  public:
    // Board layout.
    static constexpr int MAX_COLLUMN = 5;
    /// Rows of the grid; only rows 0 to 7 are ever occupied.
    static constexpr int MAX_ROW = 20;
    /// Size of a cell, both horizontally and vertically.
    static constexpr float ROW_WIDTH = 1.12f;
    static constexpr float TOTAL_ROW_WIDTH = 5.6f;
    /// World y of the board holder when a game starts; it never rises above it.
    static constexpr float BLOCKS_HOLDER_START_Y = 4.18f;
    /// World position of the waiting block.
    static constexpr float PREVIEW_POS_X = 0.0f;
    static constexpr float PREVIEW_POS_Y = -4.054f;
    /// In Time mode a block below this world y ends the game.
    static constexpr float END_POS_Y = -2.6f;

    // Motion.
    /// Flight speed of a shot block, units per second.
    static constexpr float SPEED = 40.0f;
    /// Sinking speed of the board in Time mode, units per second.
    static constexpr float BLOCKS_DOWN_SPEED = 0.07f;

    // Numbers (exponents of two).
    /// Exponent of the highest number at which the range of new numbers first rises.
    static constexpr int INDEX_TO_REMOVE_SMALLEST_NUM = 14;
    static constexpr int DEFAULT_BOT_LIMIT = 1;
    static constexpr int DEFAULT_TOP_LIMIT = 7;
    /// 2^MAX_INDEX is the largest regular block; one more merge makes the infinite block.
    static constexpr int MAX_INDEX = 308;

    // Text.
    /// Block texts shorter than 4 characters.
    static constexpr float BIG_FONT_SIZE = 4.85f;
    /// Kept for the shared table; block and hint texts of 4+ characters use 4.25 instead.
    static constexpr float SMALL_FONT_SIZE = 4.2f;
    static constexpr float SMALL_SMALL_FONT_SIZE = 3.5f;
    /// Scores below 10^10 are shown with all their digits.
    static constexpr int SMALL_SCORE_OFFSET = 10;

    // Prices in diamonds.
    static constexpr int HAMMER_PRICE = 100;
    static constexpr int HAMMER_MAX_PRICE = 200;
    static constexpr int SPANNER_PRICE = 150;
    static constexpr int SPANNER_MAX_PRICE = 300;
    /// Written on the double-chance popup's diamond option, which stays hidden.
    static constexpr int DIAMOND_TO_DOUBLE = 250;
    static constexpr int VIDEO_DIAMOND = 100;

    // Layout and UI.
    static constexpr float BORDER = 0.2f;
    /// Half-height of the orthographic world camera.
    static constexpr float CAMERA_SIZE = 6.0f;
    static constexpr float GAMEBAR_ANIM_DURATION = 0.25f;
    static constexpr float DEFAULT_UI_ANIMATION_DURATION = 0.3f;
    static constexpr float DEFAULT_BACKGROUND_OPACITY = 1.0f;

    // Leaderboard identifiers and store address templates are added here by their owners.
};

/// Play state of the game in progress. The numbers are part of saved and dumped data.
enum class State : int {
    None = 0,
    TouchToPlay = 1,
    Playing = 2,
    PrepareToEnd = 3,
    End = 4,
    PrepareToRemove = 5,
    Remove = 6,
    UseBoosterRemove = 7,
    UseBoosterRemove01 = 8,
    UseBoosterSwap = 9,
    UseBoosterSwap01 = 10,
    UseBoosterSwap02 = 11,
    UseBoosterDouble = 12,
    UseBoosterDouble01 = 13,
    TutorialStep00 = 14,
    TutorialStep01 = 15,
    TutorialStep02 = 16,
    TutorialStep03 = 17,
    TutorialStep04 = 18,
};

/// The enumerator's name, as the automation dump prints it; "?" for a value outside the list.
const char* ToString(State state);

enum class Gamemode : int {
    Classic = 0,
    Time = 1,
};
