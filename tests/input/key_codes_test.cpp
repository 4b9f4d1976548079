/*
 * Pins two lookups that can be chained: X11 key code to scan code, and scan code to a row of
 * keyboard_keys(). Both identify a key by its scan value plus the extended flag, because two keys
 * can share one value. The tests cover chosen rows, rejected input and whether a key of the table
 * is out of reach of the X11 codes.
 */
#include <gtest/gtest.h>

#include "input/keyboard_keys.h"
#include "input/x11_scan_codes.h"

namespace zova::input {
namespace {

// For plain keys the scan code is the X11 code minus 8: 38 - 8 = 30 = 0x1E for A. Extended keys
// break that pattern: 105 - 8 = 97, yet Right Ctrl is 0x1D with the flag set.
TEST(X11ScanCodes, KeysWhoseScanCodeDiffersFromTheirPosition) {
  struct Case {
    std::uint32_t keycode;  // X11 key code
    ScanCode scan;
  };
  const Case cases[] = {
      {38, {0x1E, false}},   // A
      {9, {0x01, false}},    // Escape
      {37, {0x1D, false}},   // Left Ctrl
      {105, {0x1D, true}},   // Right Ctrl
      {104, {0x1C, true}},   // keypad Enter
      {36, {0x1C, false}},   // Return
      {107, {0x37, true}},   // Print Screen
      {63, {0x37, false}},   // keypad *
      {127, {0x45, false}},  // Pause
      {77, {0x45, true}},    // Num Lock
      {66, {0x3A, false}},   // Caps Lock
      {78, {0x46, false}},   // Scroll Lock
      {62, {0x36, true}},    // Right Shift
      {133, {0x5B, true}},   // Left Super
      {111, {0x48, true}},   // Up
      {96, {0x58, false}},   // F12
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(scan_code_of_x11_keycode(c.keycode)) << c.keycode;
    EXPECT_EQ(*scan_code_of_x11_keycode(c.keycode), c.scan) << c.keycode;
  }
  EXPECT_FALSE(scan_code_of_x11_keycode(0));
  EXPECT_FALSE(scan_code_of_x11_keycode(8));
  EXPECT_FALSE(scan_code_of_x11_keycode(255));
}

TEST(X11ScanCodes, EveryKeyboardKeyIsReachableFromSomeKeycode) {
  for (const KeyboardKey& key : keyboard_keys()) {
    bool found = false;
    // Starts at 9, the code of Escape; 8 has no scan code.
    for (std::uint32_t keycode = 9; keycode < 256 && !found; ++keycode) {
      const auto scan = scan_code_of_x11_keycode(keycode);
      found = scan && scan->scan == key.scan && scan->extended == key.extended;
    }
    EXPECT_TRUE(found) << key.name;
  }
}

TEST(KeyboardKeys, LookupByScanCode) {
  struct Case {
    std::uint32_t scan;
    bool extended;
    const char* name;
    int modifier;
    // In these cases a modifier has its bit in modifier and usage 0, while other keys have
    // modifier 0 and a usage, such as 0x04 for A.
    int usage;
  };
  const Case cases[] = {
      {0x1E, false, "keyboard_key_A", 0, 0x04},
      {0x2A, false, "keyboard_key_LShift", 2, 0},
      {0x1D, true, "keyboard_key_RCtrl", 0x10, 0},
      {0x1C, true, "keyboard_key_Num Enter", 0, 0x58},
      {0x45, false, "keyboard_key_Pause", 0, 0x48},
      {0x45, true, "keyboard_key_Num Lock", 0, 0x53},
      {0x37, true, "keyboard_key_Print Scr", 0, 0x46},
      {0x72, false, "keyboard_key_K151", 0, 0x90},
  };
  for (const Case& c : cases) {
    const auto row = find_keyboard_key(c.scan, c.extended);
    ASSERT_TRUE(row) << c.name;
    const KeyboardKey& key = keyboard_keys()[static_cast<size_t>(*row)];
    EXPECT_EQ(keyboard_key_name(key), c.name);
    EXPECT_EQ(key.modifier, c.modifier) << c.name;
    EXPECT_EQ(key.usage, c.usage) << c.name;
  }
  // The scan value of A with the flag set finds no row: there is no fallback to the plain key.
  EXPECT_FALSE(find_keyboard_key(0x1E, true));
  EXPECT_FALSE(find_keyboard_key(0x00, false));
}

}  // namespace
}  // namespace zova::input
