#include "input/x11_scan_codes.h"

namespace zova::input {
namespace {

// The X server numbers keys by evdev code + 8.
constexpr std::uint32_t kEvdevOffset = 8;

struct EvdevScan {
  std::uint16_t evdev;
  std::uint8_t scan;
  bool extended;
};

// Keys whose evdev code is not their set-1 scan code, or which carry the extended flag. Evdev
// codes 1 to 88 are the set-1 codes themselves except where listed here (Num Lock is reported
// with the extended flag, Right Shift too, as the low-level keyboard records give them).
constexpr EvdevScan kExceptions[] = {
    {54, 0x36, true},    // Right Shift
    {69, 0x45, true},    // Num Lock
    {89, 0x73, false},   // Ro
    {92, 0x79, false},   // Henkan
    {93, 0x70, false},   // Katakana/Hiragana
    {94, 0x7B, false},   // Muhenkan
    {95, 0x7E, false},   // keypad Japanese comma
    {96, 0x1C, true},    // keypad Enter
    {97, 0x1D, true},    // Right Ctrl
    {98, 0x35, true},    // keypad /
    {99, 0x37, true},    // Print Screen
    {100, 0x38, true},   // Right Alt
    {102, 0x47, true},   // Home
    {103, 0x48, true},   // Up
    {104, 0x49, true},   // Page Up
    {105, 0x4B, true},   // Left
    {106, 0x4D, true},   // Right
    {107, 0x4F, true},   // End
    {108, 0x50, true},   // Down
    {109, 0x51, true},   // Page Down
    {110, 0x52, true},   // Insert
    {111, 0x53, true},   // Delete
    {119, 0x45, false},  // Pause
    {122, 0x72, false},  // Hangul
    {123, 0x71, false},  // Hanja
    {124, 0x7D, false},  // Yen
    {125, 0x5B, true},   // Left Meta
    {126, 0x5C, true},   // Right Meta
    {127, 0x5D, true},   // Menu
};

constexpr std::uint32_t kLastPlainEvdev = 88;

}  // namespace

std::optional<ScanCode> scan_code_of_x11_keycode(std::uint32_t keycode) {
  if (keycode <= kEvdevOffset) return std::nullopt;
  const std::uint32_t evdev = keycode - kEvdevOffset;
  for (const EvdevScan& e : kExceptions) {
    if (e.evdev == evdev) return ScanCode{e.scan, e.extended};
  }
  if (evdev <= kLastPlainEvdev) return ScanCode{static_cast<std::uint8_t>(evdev), false};
  return std::nullopt;
}

}  // namespace zova::input
