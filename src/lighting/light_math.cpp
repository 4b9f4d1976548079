/*
 * Supplies the arithmetic with which effects move positions, fade levels and look up colours and
 * brightness, working from its arguments and tables without keeping state between calls.
 */
#include "lighting/light_math.h"

#include <algorithm>
#include <cstddef>

namespace zova::lighting {
namespace {

struct Rung {
  int at_least;  // the rung applies to levels at or above this value
  int minus;
};

// Each ladder ends with "above 16 → −n" and "above 0 → −1" (written as at least 17 and 1).
constexpr Rung kDefaultLadder[] = {{128, 40}, {64, 30}, {32, 10}, {17, 8}, {1, 1}};
constexpr Rung kQuickLadder[] = {{128, 40}, {64, 30}, {32, 15}, {17, 8}, {1, 1}};
constexpr Rung kMouseMusicLadder[] = {{144, 45}, {128, 40}, {112, 35}, {96, 30}, {80, 25},
                                      {64, 20},  {32, 10},  {17, 5},   {1, 1}};
constexpr Rung kKeyboardMusicLadder[] = {{144, 40}, {128, 35}, {112, 30}, {96, 25}, {80, 20},
                                         {64, 10},  {32, 5},   {17, 2},   {1, 1}};

// The first matching rung wins, so ladders must run from high to low. On the default ladder 130
// falls to 90, 60, 50, 40, 30, 22, 14 and then by ones; 0 matches no rung and stays 0.
template <std::size_t N>
std::uint8_t descend(const Rung (&ladder)[N], std::uint8_t level) {
  for (const Rung& rung : ladder) {
    if (level >= rung.at_least) return static_cast<std::uint8_t>(std::max(0, level - rung.minus));
  }
  return level;
}

}  // namespace

std::uint8_t step(int direction, int limit, std::uint8_t value, int increment) {
  if (direction != 0) {
    const int next = value + increment;
    return next >= limit ? 0 : static_cast<std::uint8_t>(next);
  }
  // The cast makes a result below 0 wrap to a high byte, which the limit test then catches: with
  // limit 192, 0 minus 1 becomes 255 and so 191.
  const auto next = static_cast<std::uint8_t>(value - increment);
  return next >= limit ? static_cast<std::uint8_t>(limit - increment) : next;
}

std::uint8_t fade_step(std::uint8_t level, int profile) {
  switch (profile) {
    case 0:
      return descend(kQuickLadder, level);
    case 11:
      return descend(kMouseMusicLadder, level);
    case 29:
      return descend(kKeyboardMusicLadder, level);
    default:
      return descend(kDefaultLadder, level);
  }
}

Rgb wheel(int position) {
  return colour_wheel()[static_cast<std::size_t>(position & 0xFF)];
}

std::uint8_t brightness_level(int brightness) {
  return brightness_levels()[static_cast<std::size_t>(std::clamp(brightness, 0, 4))];
}

}  // namespace zova::lighting
