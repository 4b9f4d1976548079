#pragma once
// The constant tables of the light effects: level curves, the colour wheel, the speed tables and
// the keyboard's key matrix. Data only; the effects read them through these accessors.

#include <array>
#include <cstdint>

namespace zova::lighting {

// Key index that stands for "no key" in the keyboard's tables.
inline constexpr std::uint8_t kNoKey = 170;
// Largest frame: one entry per key or LED.
inline constexpr int kMaxEntries = 170;
// The keyboard effects that walk the matrix use key indices below this one.
inline constexpr int kMatrixKeyLimit = 126;
inline constexpr int kMatrixColumns = 23;
inline constexpr int kMatrixRows = 6;
// Colour positions that cycle: the wheel repeats after 192 positions.
inline constexpr int kWheelCycle = 192;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// Level for brightness 0..4.
const std::array<std::uint8_t, 5>& brightness_levels();
// 64 rising values then the same in reverse.
const std::array<std::uint8_t, 128>& breathing_curve();
// The breathing curve's rising values from 22 to 255, then the same in reverse.
const std::array<std::uint8_t, 96>& wave_curve();
// A quick rise, the breathing curve's fall with a soft tail, then dark.
const std::array<std::uint8_t, 192>& twinkle_curve();
// Six segments of 32 positions around the hues; positions 192..255 repeat 0..63.
const std::array<Rgb, 256>& colour_wheel();
const std::array<Rgb, 4>& four_colours();

// Ticks per effect step for a speed table row (the mode or the row a mode borrows) and speed
// level 0..4. A speed beyond 4 reads as 4.
int keyboard_ticks_per_step(int row, int speed);
int mouse_ticks_per_step(int row, int speed);
// Pad, headset, blink (flash) and synchronised lighting share one row for every mode.
int common_ticks_per_step(int speed);

// Key index at a matrix position (column 0..22, row 0..5); kNoKey outside or at a gap.
std::uint8_t matrix_key(int column, int row);

}  // namespace zova::lighting
