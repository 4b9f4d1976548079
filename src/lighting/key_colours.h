#pragma once
// The keyboard's custom key colours as the device stores them: one 512-byte page of key-colour
// memory per custom group, 3 bytes (R, G, B) per LED in LED order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zova::lighting {

inline constexpr std::size_t kKeyColourPageSize = 512;
// LED indices at or above this have no place in a page (3 × 170 = 510 bytes).
inline constexpr std::size_t kKeyColourLeds = 170;

struct KeyColourPage {
  std::array<std::uint8_t, kKeyColourPageSize> bytes{};
  std::size_t length = 0;  // bytes to send: 3 × LED count, at most the page
};

// Builds the page from frame entries (packed as records/device_records.h packs them) of keys
// 0..n-1 and the key-to-LED map: key i's R, G, B go to 3 × LED index when that index is below
// 170; keys without a map entry and every other byte stay 0.
KeyColourPage build_key_colour_page(std::span<const std::uint32_t> frame,
                                    std::span<const std::uint8_t> led_map, int led_count);

// Byte offset of a group's page in key-colour memory (group × 512, never wrapping).
constexpr std::uint32_t key_colour_offset(std::uint8_t group) {
  return static_cast<std::uint32_t>(group) * kKeyColourPageSize;
}

}  // namespace zova::lighting
