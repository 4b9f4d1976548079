/*
 * Holds the effects' fixed numbers and hands them out by reference or by lookup. The breathing,
 * wave and twinkle curves and the colour wheel are assembled once, on the first call, from short
 * rising and falling pieces. All three curves draw on kBreathingRise, so changing a value there
 * can alter each of them. Lookups accept input out of range: speeds are clamped to the table, and
 * positions off the matrix give kNoKey.
 */
#include "lighting/light_tables.h"

#include <algorithm>
#include <cstddef>

namespace zova::lighting {
namespace {

constexpr std::array<std::uint8_t, 64> kBreathingRise = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

// Index of 22 in the rising half: the wave curve starts there.
constexpr std::size_t kWaveStart = 16;

// Ends at 255, which is why the fall that follows it in twinkle_curve starts at 248.
constexpr std::array<std::uint8_t, 25> kTwinkleRise = {0,   4,   8,   14,  22,  33,  45,  61,  77,
                                                       84,  100, 110, 120, 130, 140, 150, 158, 166,
                                                       175, 182, 191, 204, 220, 234, 255};
// Begins at 20, just under the 22 where the copied breathing fall stops.
constexpr std::array<std::uint8_t, 17> kTwinkleTail = {20, 18, 16, 14, 12, 10, 9, 8, 7,
                                                       6,  5,  4,  3,  2,  2,  1, 0};

// The rise starts at 1 and the fall below at 248, so neither repeats the end value of the wheel
// segment before it.
constexpr std::array<std::uint8_t, 32> kWheelRise = {
    1,  3,  5,  7,   10,  14,  18,  22,  26,  32,  38,  44,  50,  57,  65,  73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
constexpr std::array<std::uint8_t, 32> kWheelFall = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};

// Indexed by speed 0..4. Fewer ticks per step make a faster effect: 10 ticks at speed 0, 1 tick at
// speed 4.
constexpr std::array<std::uint8_t, 5> kKeyboardSpeed = {10, 8, 5, 3, 1};
constexpr std::array<std::uint8_t, 5> kKeyboardSteadySpeed = {3, 3, 3, 3, 3};  // rows 16, 18
constexpr std::array<std::uint8_t, 5> kCommonSpeed = {8, 6, 4, 2, 1};
constexpr std::array<std::uint8_t, 5> kMouseSlowSpeed = {16, 12, 8, 4, 2};  // mouse row 5

// Columns left to right, rows top to bottom.
constexpr std::uint8_t kMatrix[kMatrixColumns][kMatrixRows] = {
    {170, 120, 121, 122, 123, 124}, {170, 21, 42, 63, 84, 105},  {0, 22, 43, 64, 102, 106},
    {1, 23, 44, 65, 85, 20},        {2, 24, 45, 66, 86, 107},    {3, 25, 46, 67, 87, 126},
    {4, 26, 47, 68, 88, 127},       {18, 27, 48, 69, 89, 108},   {5, 28, 49, 70, 90, 128},
    {6, 29, 50, 71, 91, 129},       {7, 30, 51, 72, 92, 109},    {8, 31, 52, 73, 93, 125},
    {9, 32, 53, 74, 94, 110},       {10, 33, 54, 62, 100, 111},  {11, 34, 55, 75, 19, 130},
    {12, 101, 103, 79, 95, 112},    {13, 35, 56, 82, 80, 113},   {14, 36, 57, 83, 96, 114},
    {15, 37, 58, 17, 81, 115},      {170, 38, 59, 76, 97, 116},  {170, 39, 60, 77, 98, 104},
    {170, 40, 61, 78, 99, 117},     {170, 41, 16, 119, 118, 131}};

// Negative speeds become 0 and those above 4 become 4, which keeps the index inside the five
// entries.
int speed_column(int speed) {
  return std::clamp(speed, 0, 4);
}

}  // namespace

const std::array<std::uint8_t, 5>& brightness_levels() {
  static constexpr std::array<std::uint8_t, 5> levels = {0, 80, 135, 195, 255};
  return levels;
}

const std::array<std::uint8_t, 128>& breathing_curve() {
  static const std::array<std::uint8_t, 128> curve = [] {
    std::array<std::uint8_t, 128> c{};
    std::copy(kBreathingRise.begin(), kBreathingRise.end(), c.begin());
    // The peak 255 stands twice, at 63 and 64, and the curve ends on the 0 it starts with, so it
    // can repeat without a jump.
    std::copy(kBreathingRise.rbegin(), kBreathingRise.rend(), c.begin() + 64);
    return c;
  }();
  return curve;
}

const std::array<std::uint8_t, 96>& wave_curve() {
  static const std::array<std::uint8_t, 96> curve = [] {
    std::array<std::uint8_t, 96> c{};
    const auto rise_begin = kBreathingRise.begin() + kWaveStart;
    std::copy(rise_begin, kBreathingRise.end(), c.begin());
    // Dropping the last 16 reversed values stops the fall at 22, the level the curve starts with:
    // 48 up and 48 down make 96.
    std::copy(kBreathingRise.rbegin(), kBreathingRise.rend() - kWaveStart, c.begin() + 48);
    return c;
  }();
  return curve;
}

const std::array<std::uint8_t, 192>& twinkle_curve() {
  static const std::array<std::uint8_t, 192> curve = [] {
    std::array<std::uint8_t, 192> c{};  // dark after the tail
    auto out = std::copy(kTwinkleRise.begin(), kTwinkleRise.end(), c.begin());
    // The breathing fall from 248 down to 22, then the soft tail.
    out = std::copy(kBreathingRise.rbegin() + 1, kBreathingRise.rend() - kWaveStart, out);
    // The rise (25), fall (47) and tail (17) fill positions 0..88 and the other 103 stay 0. The
    // copies don't check bounds, so longer pieces must still fit in 192.
    std::copy(kTwinkleTail.begin(), kTwinkleTail.end(), out);
    return c;
  }();
  return curve;
}

const std::array<Rgb, 256>& colour_wheel() {
  static const std::array<Rgb, 256> wheel = [] {
    std::array<Rgb, 256> w{};
    for (std::size_t i = 0; i < 32; ++i) {
      const std::uint8_t up = kWheelRise[i];
      const std::uint8_t down = kWheelFall[i];
      w[i] = {255, up, 0};          // red → yellow
      w[32 + i] = {down, 255, 0};   // yellow → green
      w[64 + i] = {0, 255, up};     // green → cyan
      w[96 + i] = {0, down, 255};   // cyan → blue
      w[128 + i] = {up, 0, 255};    // blue → magenta
      w[160 + i] = {255, 0, down};  // magenta → red
    }
    // Position 191 is pure red {255, 0, 0} and 192 is {255, 1, 0} again, so the colours run on
    // smoothly past the cycle.
    std::copy(w.begin(), w.begin() + 64, w.begin() + 192);
    return w;
  }();
  return wheel;
}

const std::array<Rgb, 4>& four_colours() {
  static constexpr std::array<Rgb, 4> colours = {
      {{0, 255, 180}, {0, 255, 0}, {255, 255, 255}, {255, 0, 0}}};
  return colours;
}

int keyboard_ticks_per_step(int row, int speed) {
  const auto& table = (row == 16 || row == 18) ? kKeyboardSteadySpeed : kKeyboardSpeed;
  return table[static_cast<std::size_t>(speed_column(speed))];
}

int mouse_ticks_per_step(int row, int speed) {
  const auto& table = row == 5 ? kMouseSlowSpeed : kCommonSpeed;
  return table[static_cast<std::size_t>(speed_column(speed))];
}

int common_ticks_per_step(int speed) {
  return kCommonSpeed[static_cast<std::size_t>(speed_column(speed))];
}

std::uint8_t matrix_key(int column, int row) {
  // The table is indexed column first: column 3, row 5 is key 20. Column 0, row 0 is a gap and
  // gives 170, the same as a position outside.
  if (column < 0 || column >= kMatrixColumns || row < 0 || row >= kMatrixRows) return kNoKey;
  return kMatrix[column][row];
}

}  // namespace zova::lighting
