/*
 * Builds the keyboard's 170-entry table of factory actions and hands out one shared copy of it.
 * make_table starts from a blank action at every index, fills the runs of plain keys from the
 * usage list, then sets the modifiers and special keys by index. keyboard_key_table builds the
 * table on its first call and returns the same constant array afterwards.
 */
#include "models/keyboard/keyboard_key_table.h"

#include <cstddef>
#include <cstdint>

namespace zova::models {
namespace {

constexpr KeyAction key(std::uint8_t usage) {
  return {0x20, 0x00, usage};
}
constexpr KeyAction modifier(std::uint8_t bit) {
  return {0x20, bit, 0x00};
}
constexpr KeyAction kBlank = {0x20, 0x00, 0x00};

// Plain keys by HID usage, in key index order from index 21 to 119 (0 = set apart below).
constexpr std::uint8_t kUsages[] = {
    0x35,                                                                    // 21
    0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,              // 22-31
    0x2D, 0x2E, 0x2A, 0x49, 0x4A, 0x4B, 0x53, 0x54, 0x55, 0x56,              // 32-41
    0x2B, 0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13,        // 42-52
    0x2F, 0x30, 0x31, 0x4C, 0x4D, 0x4E, 0x5F, 0x60, 0x61,                    // 53-61
    0x32, 0x39, 0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x33,  // 62-73
    0x34, 0x28, 0x5C, 0x5D, 0x5E, 0x8A, 0x8B, 0x90, 0x91, 0x88, 0,           // 74-84
    0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10, 0x36, 0x37, 0x38, 0,           // 85-95
    0x52, 0x59, 0x5A, 0x5B, 0x87, 0x89, 0x64, 0x85, 0,                       // 96-104
    0,    0,    0,    0x2C, 0,    0,    0x65, 0,                             // 105-112
    0x50, 0x51, 0x4F, 0x62, 0x63, 0x58, 0x57,                                // 113-119
};
// 119 - 21 + 1 = 99. A missing or extra usage would shift the keys after it, so the build stops
// instead.
static_assert(std::size(kUsages) == 99);

std::array<KeyAction, kKeyboardKeyIndices> make_table() {
  std::array<KeyAction, kKeyboardKeyIndices> t{};
  // Indices that nothing below sets, such as 18-20, 104 and 126-169, keep this blank action
  // instead of three zero bytes.
  t.fill(kBlank);
  t[0] = key(0x29);
  for (std::size_t i = 1; i <= 15; ++i)
    t[i] = key(static_cast<std::uint8_t>(0x39 + i));  // F1 .. Pause
  t[16] = {0xA0, 0x1B, 0x00};
  t[17] = {0xA0, 0x24, 0x00};
  for (std::size_t i = 21; i <= 119; ++i) {
    // Index 22 reads kUsages[1], which is 0x1E. A zero leaves the blank entry: index 84 gets its
    // modifier below, index 104 stays blank.
    if (kUsages[i - 21] != 0) t[i] = key(kUsages[i - 21]);
  }
  t[84] = modifier(0x02);
  t[95] = modifier(0x20);
  t[105] = modifier(0x01);
  t[106] = modifier(0x08);
  t[107] = modifier(0x04);
  t[109] = modifier(0x40);
  t[110] = {0xA0, 0x01, 0x00};
  t[112] = modifier(0x10);
  for (std::size_t i = 120; i <= 124; ++i) t[i] = {0xD0, 0xA2, static_cast<std::uint8_t>(i - 119)};
  t[125] = modifier(0x80);
  return t;
}

}  // namespace

const std::array<KeyAction, kKeyboardKeyIndices>& keyboard_key_table() {
  static const std::array<KeyAction, kKeyboardKeyIndices> table = make_table();
  return table;
}

}  // namespace zova::models
