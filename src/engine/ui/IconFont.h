#pragma once
// Code points of the icon font's glyphs that the game draws. Labels draw them inline (they
// sit in the Private Use Area, which the renderer hands to the icon font), Icon draws one
// alone. Pictures the font lacks are drawn as meshes by the game.
#include <cstdint>
#include <string>

#include "engine/render/RichText.h"

namespace engine::icons {

inline constexpr uint32_t Crown = 0xF1A5;
inline constexpr uint32_t Diamond = 0xF1C8;
inline constexpr uint32_t Pause = 0xF3E4;
inline constexpr uint32_t Close = 0xF156;
inline constexpr uint32_t Play = 0xF40A;
inline constexpr uint32_t PlayCircle = 0xF40C;
inline constexpr uint32_t Plus = 0xF415;
inline constexpr uint32_t Video = 0xF567;
inline constexpr uint32_t Wrench = 0xF5B7;
inline constexpr uint32_t Gift = 0xF2A1;
inline constexpr uint32_t Star = 0xF4CE;
inline constexpr uint32_t Cart = 0xF110;
inline constexpr uint32_t Trophy = 0xF538;
inline constexpr uint32_t VolumeHigh = 0xF57E;
inline constexpr uint32_t VolumeOff = 0xF581;
inline constexpr uint32_t Vibrate = 0xF566;
inline constexpr uint32_t Lock = 0xF33E;
inline constexpr uint32_t Check = 0xF12C;
inline constexpr uint32_t ArrowLeft = 0xF04D;
inline constexpr uint32_t Refresh = 0xF450;
inline constexpr uint32_t Replay = 0xF459;
inline constexpr uint32_t Timer = 0xF51B;
inline constexpr uint32_t Clock = 0xF150;
inline constexpr uint32_t Share = 0xF497;
inline constexpr uint32_t Email = 0xF1EE;
inline constexpr uint32_t ChartBar = 0xF128;
inline constexpr uint32_t Information = 0xF2FC;
inline constexpr uint32_t Gamepad = 0xF297;
inline constexpr uint32_t Calendar = 0xF0ED;
inline constexpr uint32_t Heart = 0xF2D1;
inline constexpr uint32_t Settings = 0xF493;
inline constexpr uint32_t Palette = 0xF3D8;
inline constexpr uint32_t Texture = 0xF50C;
inline constexpr uint32_t FormatSize = 0xF27F;
inline constexpr uint32_t Home = 0xF2DC;
inline constexpr uint32_t Help = 0xF2D7;
inline constexpr uint32_t LockOpen = 0xF33F;
inline constexpr uint32_t CalendarCheck = 0xF0EF;
inline constexpr uint32_t StarCircle = 0xF4CF;
inline constexpr uint32_t Coin = 0xF178;
inline constexpr uint32_t TimerSand = 0xF51F;
inline constexpr uint32_t SwapHorizontal = 0xF4E1;
inline constexpr uint32_t ListNumbers = 0xF27B;
inline constexpr uint32_t TrophyAward = 0xF539;
inline constexpr uint32_t Target = 0xF4FE;
inline constexpr uint32_t ChevronRight = 0xF142;
inline constexpr uint32_t WifiOff = 0xF5AA;

/// The glyph as text, for a label.
inline std::string glyph(uint32_t codepoint) {
    return richtext::utf8(codepoint);
}

}  // namespace engine::icons
