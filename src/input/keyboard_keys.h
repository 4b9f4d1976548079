#pragma once
// The keyboard key table: every key a key can be set to send, in a fixed row order (142 rows).
// Rows 0 to 112 are the keys that key capture and the macro recorder recognise: each with its
// name key ("keyboard_key_" + name), Windows virtual-key code, set-1 scan code and extended flag,
// and the key action it stands for (a modifier bit for the eight modifiers, else a HID keyboard
// usage). Rows 113 to 141 have no scan code: a keyboard key without one, media, system, the
// keyboard's macro keys and its Fn and game-mode keys. Qt-free.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "records/device_records.h"

namespace zova::input {

struct KeyboardKey {
  const char* name;  // without the "keyboard_key_" prefix
  std::uint16_t virtual_key;
  std::uint8_t scan;
  bool extended;
  std::uint8_t modifier;  // modifier bit; 0 for other keys
  std::uint8_t usage;     // HID keyboard usage; 0 for the modifiers
};

inline constexpr const char* kKeyboardKeyPrefix = "keyboard_key_";

// Rows 0 to 112, in order (the modifiers first).
std::span<const KeyboardKey> keyboard_keys();

// The whole table: rows 0 to 112 above, then the rows without a scan code.
inline constexpr int kKeyboardKeyRows = 142;
// Rows before this one are the eight modifiers.
inline constexpr int kFirstPlainKeyRow = 8;
// The row's key action (category, parameter 1, parameter 2; key index = virtual-key code).
KeyActionRecord keyboard_key_action(int row);
// The row's name key ("keyboard_key_A", "wed_stop", ...).
std::string keyboard_key_name(int row);
// The first row with this scan code and extended flag.
std::optional<int> find_keyboard_key(std::uint32_t scan, bool extended);
// "keyboard_key_" + the row's name.
std::string keyboard_key_name(const KeyboardKey& key);

}  // namespace zova::input
