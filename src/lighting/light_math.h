#pragma once
// The small rules every effect shares: the step rule, the fade ladders, colour scaling and the
// packing of frame entries.

#include <cstdint>

#include "lighting/light_tables.h"
#include "records/device_records.h"

namespace zova::lighting {

// Moves `value` by `increment` inside 0..limit-1: up when `direction` is non-zero (reaching the
// limit wraps to 0), down otherwise (a byte result at or above the limit wraps to
// limit - increment).
std::uint8_t step(int direction, int limit, std::uint8_t value, int increment);

// One fade step of a level. `profile` picks the ladder: 0 a quicker middle, 11 the mouse and
// headset music ladder, 29 the keyboard music ladder, anything else the default. Never below 0.
std::uint8_t fade_step(std::uint8_t level, int profile);

// a × b / 256 (shift by 8), the scaling of levels and colour components.
constexpr std::uint8_t scale(int a, int b) {
  return static_cast<std::uint8_t>((a * b) >> 8);
}

// The wheel colour at a position (any value: taken modulo 256 like a byte).
Rgb wheel(int position);

// Brightness level of a record's brightness byte (0..4; larger reads as 4).
std::uint8_t brightness_level(int brightness);

constexpr std::uint32_t pack(Rgb c, std::uint8_t level) {
  return pack_frame_entry(FrameEntry{c.r, c.g, c.b, level});
}

}  // namespace zova::lighting
